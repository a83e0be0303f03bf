# pregled: tiskalniki
$sp = Get-CimInstance -ClassName Win32_Service -Filter "Name='Spooler'" -ErrorAction SilentlyContinue
if (-not $sp -or $sp.State -ne 'Running') {
  $mode = if ($sp) { [string]$sp.StartMode } else { 'ni nameščen' }
  Kx 'NAPAKA' 'Tiskalniški spooler' ('ne teče (zagon ' + $mode + '): tiskanje ne deluje')
} else { Kx 'OK' 'Tiskalniški spooler' 'teče' }
$ports = @{}
Get-PrinterPort -ErrorAction SilentlyContinue | ForEach-Object { $ports[[string]$_.Name] = $_ }
# Default and offline flags by name: no printer name goes into a query.
$wmi = @{}
Get-CimInstance -ClassName Win32_Printer -ErrorAction SilentlyContinue | ForEach-Object { $wmi[[string]$_.Name] = $_ }
$queued = 0
foreach ($p in @(Get-Printer -ErrorAction SilentlyContinue)) {
  $name = [string]$p.Name
  $portName = [string]$p.PortName
  if ($portName -match '^(PORTPROMPT:|nul:|SHRFAX:|FILE:|XPSPort:|PDF|OneNote|Microsoft\.Office)' -or $name -match '^(Microsoft Print to PDF|Microsoft XPS Document Writer|Fax|OneNote)') { continue }
  $jobs = @(Get-PrintJob -PrinterName $name -ErrorAction SilentlyContinue)
  $queued += $jobs.Count
  $errJobs = @($jobs | Where-Object { "$($_.JobStatus)" -match 'Error' }).Count
  $w = $wmi[$name]
  $offline = [bool]($w -and $w.WorkOffline)
  $facts = @()
  $bad = $errJobs -gt 0
  if ($w -and $w.Default) { $facts += 'privzeti' }
  if ($offline) { $facts += 'nastavljen na »Uporabi brez povezave«' }
  if ($jobs.Count -gt 0) { $facts += ('{0} opravil v vrsti' -f $jobs.Count) }
  if ($errJobs -gt 0) { $facts += ('{0} z napako' -f $errJobs) }
  $port = $ports[$portName]
  if ($port -and $port.PrinterHostAddress) {
    $num = if ($port.Protocol -eq 2) { 515 } elseif ($port.PortNumber) { $port.PortNumber } else { 9100 }
    $ok = TcpOk $port.PrinterHostAddress $num 1500
    $facts += ('vrata {0}:{1} {2}' -f $port.PrinterHostAddress, $num, $(if ($ok) { 'dosegljiva' } else { 'NISO dosegljiva' }))
    if (TcpOk $port.PrinterHostAddress 631 800) { $facts += 'IPP (631) odprt' }
    if (-not $ok) { $bad = $true }
  } elseif ($portName -match '^(https?)://([^/:]+)(:(\d+))?') {
    $num = if ($Matches[4]) { [int]$Matches[4] } elseif ($Matches[1] -eq 'https') { 443 } else { 631 }
    $ipp = $Matches[2]
    $ok = TcpOk $ipp $num 1500
    $facts += ('IPP {0}:{1} {2}' -f $ipp, $num, $(if ($ok) { 'dosegljiv' } else { 'NI dosegljiv' }))
    if (-not $ok) { $bad = $true }
  } elseif ($portName -match '^WSD') { $facts += 'vrata WSD (samodejno odkrivanje)' }
  else { $facts += ('vrata ' + $portName) }
  $lvl = if ($bad) { 'NAPAKA' } elseif ($offline -or $jobs.Count -gt 5) { 'OPOZ' } else { 'OK' }
  Kx $lvl ('Tiskalnik ' + $name) ($facts -join ', ')
}
$spool = Join-Path $env:SystemRoot 'System32\spool\PRINTERS'
$files = @(Get-ChildItem -LiteralPath $spool -File -Force -ErrorAction SilentlyContinue)
if ($files.Count -gt 0 -and $queued -eq 0) { Kx 'OPOZ' 'Mapa spoolerja' ('{0} datotek brez opravil v vrsti: morda zataknjena opravila' -f $files.Count) }
$known = @{ 372 = 'dokument se ni natisnil'; 808 = 'spooler ni naložil vtičnika gonilnika'; 6161 = 'dokument se ni natisnil (gonilnik)'; 314 = 'gonilnik se ni namestil'; 215 = 'napaka pri prevajanju gonilnika'; 513 = 'napaka nastavitev tiskalnika' }
$ev = @(Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-PrintService/Admin'; Level = 1, 2; StartTime = (Get-Date).AddDays(-30) } -MaxEvents 300 -ErrorAction SilentlyContinue)
foreach ($g in ($ev | Group-Object Id | Sort-Object Count -Descending | Select-Object -First 4)) {
  $id = [int]$g.Name
  $what = if ($known.ContainsKey($id)) { $known[$id] } else { 'dogodek ' + $id }
  $last = $g.Group | Sort-Object TimeCreated -Descending | Select-Object -First 1
  $line = @(([string]$last.Message) -split "`r?`n" | ForEach-Object { $_.Trim() } | Where-Object { $_ } | Select-Object -First 1) -join ''
  $lvl = if ($g.Count -ge 5) { 'OPOZ' } else { 'INFO' }
  Kx $lvl ('Ponavljajoča napaka tiskanja: {0} ({1}× v 30 dneh)' -f $what, $g.Count) ('zadnja ' + $last.TimeCreated.ToString('d. M. HH:mm') + ': ' + $line)
}
$op = Get-WinEvent -ListLog 'Microsoft-Windows-PrintService/Operational' -ErrorAction SilentlyContinue
if ($op -and $op.IsEnabled) { Kx 'INFO' 'Dnevnik tiskanja' 'Vklopljen: beleži imena dokumentov (zasebnost).' }
