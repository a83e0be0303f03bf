# pregled: tiskalniki
$sp = Get-Service -Name Spooler -ErrorAction SilentlyContinue
if (-not $sp -or $sp.Status -ne 'Running') { Kx 'NAPAKA' 'Tiskalniški spooler' 'Spooler ne teče: tiskanje ne deluje.' } else { Kx 'OK' 'Tiskalniški spooler' 'Teče.' }
$ports = @{}
Get-PrinterPort -ErrorAction SilentlyContinue | ForEach-Object { $ports[$_.Name] = $_ }
$queued = 0
foreach ($p in @(Get-Printer -ErrorAction SilentlyContinue)) {
  if ($p.PortName -match '^(PORTPROMPT:|FILE:|nul:|SHRFAX:)' -or $p.Name -match 'PDF|XPS|Fax|OneNote') { continue }
  $jobs = @(Get-PrintJob -PrinterName $p.Name -ErrorAction SilentlyContinue)
  $queued += $jobs.Count
  $errJobs = @($jobs | Where-Object { "$($_.JobStatus)" -match 'Error' })
  $notes = @()
  $bad = $errJobs.Count -gt 0
  if ($p.Default) { $notes += 'privzeti' }
  $offline = (Get-CimInstance Win32_Printer -Filter ("Name = '{0}'" -f ($p.Name -replace "'", "''")) -ErrorAction SilentlyContinue).WorkOffline
  if ($offline) { $notes += 'Uporabi brez povezave' }
  $notes += ('{0} v vrsti, {1} z napako' -f $jobs.Count, $errJobs.Count)
  $port = $ports[$p.PortName]
  if ($port -and $port.PrinterHostAddress) {
    $num = if ($port.Protocol -eq 2) { 515 } elseif ($port.PortNumber) { $port.PortNumber } else { 9100 }
    $ok = TcpOk $port.PrinterHostAddress $num 1500
    $ipp = TcpOk $port.PrinterHostAddress 631 800
    $notes += ('{0}:{1} {2}, IPP {3}' -f $port.PrinterHostAddress, $num, $(if ($ok) { 'dosegljiv' } else { 'ni dosegljiv' }), $(if ($ipp) { 'da' } else { 'ne' }))
    if (-not $ok) { $bad = $true }
  } elseif ($p.PortName -match '^(https?)://([^/:]+)(:(\d+))?') {
    $num = if ($Matches[4]) { [int]$Matches[4] } elseif ($Matches[1] -eq 'https') { 443 } else { 631 }
    $ok = TcpOk $Matches[2] $num 1500
    $notes += ('{0}:{1} {2}' -f $Matches[2], $num, $(if ($ok) { 'dosegljiv' } else { 'ni dosegljiv' }))
    if (-not $ok) { $bad = $true }
  } elseif ($p.PortName -match '^WSD') { $notes += 'vrata WSD' }
  $lvl = if ($bad) { 'NAPAKA' } elseif ($offline -or $jobs.Count -gt 5) { 'OPOZ' } else { 'OK' }
  Kx $lvl ('Tiskalnik ' + $p.Name) ($notes -join ', ')
}
$spool = Join-Path $env:SystemRoot 'System32\spool\PRINTERS'
$files = @(Get-ChildItem -LiteralPath $spool -File -ErrorAction SilentlyContinue)
if ($files.Count -gt 0 -and $queued -eq 0) { Kx 'OPOZ' 'Mapa spoolerja' ('{0} datotek brez opravil v vrsti: zataknjena opravila.' -f $files.Count) }
$known = @{ 372 = 'gonilnik ali vrata'; 808 = 'vtičnik gonilnika se ni naložil'; 6161 = 'tiskanje dokumenta ni uspelo'; 314 = 'gonilnika ni mogoče namestiti'; 215 = 'deljenje tiskalnika'; 513 = 'nalaganje gonilnika' }
$ev = @(Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-PrintService/Admin'; Level = 2; StartTime = (Get-Date).AddDays(-30) } -ErrorAction SilentlyContinue)
foreach ($g in ($ev | Group-Object Id | Sort-Object Count -Descending | Select-Object -First 4)) {
  $id = [int]$g.Name
  $why = if ($known.ContainsKey($id)) { ' (' + $known[$id] + ')' } else { '' }
  $lvl = if ($g.Count -ge 5) { 'OPOZ' } else { 'INFO' }
  Kx $lvl ('Ponavljajoča napaka tiskanja: {0}' -f $id) ('{0}x v 30 dneh{1}' -f $g.Count, $why)
}
$op = Get-WinEvent -ListLog 'Microsoft-Windows-PrintService/Operational' -ErrorAction SilentlyContinue
if ($op -and $op.IsEnabled) { Kx 'INFO' 'Dnevnik tiskanja' 'Vklopljen: beleži imena dokumentov (zasebnost).' }
