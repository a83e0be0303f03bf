# pregled: vloge
$cs = Get-CimInstance Win32_ComputerSystem
$os = Get-CimInstance Win32_OperatingSystem
Kx 'INFO' 'Vrsta sistema' ('{0}, vloga v domeni {1}' -f $os.Caption, $cs.DomainRole)
$server = $os.ProductType -ne 1
function SvcState([string]$n) { $s = Get-Service -Name $n -ErrorAction SilentlyContinue; if ($s) { "$($s.Status)" } else { $null } }
if ($cs.DomainRole -ge 4) {
  $down = @('NTDS', 'DNS', 'Netlogon', 'Kdc', 'DFSR', 'W32Time' | Where-Object { (SvcState $_) -ne 'Running' })
  if ($down.Count -eq 0) { Kx 'OK' 'Domenski krmilnik' 'Vse storitve tečejo.' } else { Kx 'NAPAKA' ('Domenski krmilnik: ' + ($down -join ', ')) 'Storitve ne tečejo.' }
  $since = (Get-Date).AddDays(-2)
  $ds = @(Get-WinEvent -FilterHashtable @{ LogName = 'Directory Service'; Level = 2; StartTime = $since } -ErrorAction SilentlyContinue)
  if ($ds.Count -gt 0) { Kx 'OPOZ' 'Napake imenika (2 dni)' ('{0}: {1}' -f $ds.Count, (First $ds[0].Message)) } else { Kx 'OK' 'Napake imenika (2 dni)' 'Ni jih bilo.' }
  $dfs = @(Get-WinEvent -FilterHashtable @{ LogName = 'DFS Replication'; Level = 2; StartTime = $since } -ErrorAction SilentlyContinue)
  if ($dfs.Count -gt 0) { Kx 'OPOZ' 'Replikacija SYSVOL (2 dni)' ('{0}: {1}' -f $dfs.Count, (First $dfs[0].Message)) }
} elseif ($null -ne (SvcState 'DNS')) {
  if ((SvcState 'DNS') -eq 'Running') { Kx 'OK' 'Strežnik DNS' 'Teče.' } else { Kx 'NAPAKA' 'Strežnik DNS' 'Ne teče.' }
}
if (Get-Command Get-DhcpServerv4ScopeStatistics -ErrorAction SilentlyContinue) {
  $scopes = @(Get-DhcpServerv4Scope -ErrorAction SilentlyContinue)
  foreach ($s in $scopes) {
    $st = Get-DhcpServerv4ScopeStatistics -ScopeId $s.ScopeId -ErrorAction SilentlyContinue
    $title = 'DHCP obseg {0}' -f $s.ScopeId
    if ($s.State -ne 'Active' -or $st.PercentageInUse -ge 90) { Kx 'OPOZ' $title ('{0}, zasedenost {1} %' -f $s.State, [int]$st.PercentageInUse) }
    else { Kx 'OK' $title ('zasedenost {0} %' -f [int]$st.PercentageInUse) }
  }
}
if (Get-Command Get-VM -ErrorAction SilentlyContinue) {
  foreach ($vm in @(Get-VM -ErrorAction SilentlyContinue)) {
    $title = 'Navidezni računalnik ' + $vm.Name
    if ("$($vm.State)" -eq 'Running') { Kx 'OK' $title 'Teče.' } elseif ("$($vm.State)" -eq 'Off') { Kx 'INFO' $title 'Izklopljen.' } else { Kx 'OPOZ' $title ('{0}' -f $vm.State) }
    if ("$($vm.ReplicationHealth)" -eq 'Critical') { Kx 'NAPAKA' ('Replikacija ' + $vm.Name) 'Kritično stanje replikacije.' }
    $cp = @(Get-VMSnapshot -VM $vm -ErrorAction SilentlyContinue)
    if ($cp.Count -gt 0) { Kx 'OPOZ' ('Kontrolne točke: ' + $vm.Name) ('{0} kontrolnih točk' -f $cp.Count) }
  }
}
$shares = @(Get-SmbShare -Special $false -ErrorAction SilentlyContinue | Where-Object { -not $_.Name.EndsWith('$') })
if ($shares.Count -gt 0) { Kx 'INFO' 'Datotečni strežnik' ('{0} deljenih map' -f $shares.Count) }
if ($server) {
  foreach ($n in 'MSSQLSERVER', 'MSSQL$SQLEXPRESS', 'SQLSERVERAGENT', 'W3SVC', 'MSExchangeIS', 'Spooler') {
    $st = SvcState $n
    if ($null -eq $st -or (Get-Service -Name $n -ErrorAction SilentlyContinue).StartType -ne 'Automatic') { continue }
    if ($st -eq 'Running') { Kx 'OK' ('Storitev ' + $n) 'Teče.' } else { Kx 'NAPAKA' ('Storitev ' + $n) ('Stanje {0}.' -f $st) }
  }
}
