# pregled: posodobitve
foreach ($n in 'wuauserv', 'bits', 'cryptsvc', 'TrustedInstaller') {
  $s = Get-CimInstance Win32_Service -Filter ("Name = '{0}'" -f $n) -ErrorAction SilentlyContinue
  if (-not $s) { Kx 'NAPAKA' ('Storitev ' + $n) 'Storitev manjka.' }
  elseif ($s.StartMode -eq 'Disabled') { Kx 'NAPAKA' ('Storitev ' + $n) 'Storitev je onemogočena.' }
  else { Kx 'OK' ('Storitev ' + $n) ('{0}, {1}' -f $s.StartMode, $s.State) }
}
$wu = 'HKLM:\SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate'
if ((RegVal "$wu\AU" 'UseWUServer') -eq 1) { Kx 'INFO' 'Strežnik posodobitev (WSUS)' (RegVal $wu 'WUServer') }
if ((RegVal "$wu\AU" 'NoAutoUpdate') -eq 1) { Kx 'OPOZ' 'Samodejne posodobitve' 'Izklopljene s pravilnikom.' }
if ((RegVal $wu 'DisableWindowsUpdateAccess') -eq 1) { Kx 'OPOZ' 'Dostop do Windows Update' 'Onemogočen s pravilnikom.' }
$pause = RegVal 'HKLM:\SOFTWARE\Microsoft\WindowsUpdate\UX\Settings' 'PauseUpdatesExpiryTime'
if ($pause) {
  $until = [DateTime]::Parse($pause)
  if ($until -gt (Get-Date)) { Kx 'OPOZ' 'Posodobitve so začasno ustavljene' ('do {0:d. M. yyyy}' -f $until) }
}
$d = Get-CimInstance Win32_LogicalDisk -Filter ("DeviceID = '{0}'" -f $env:SystemDrive)
$gb = [Math]::Round($d.FreeSpace / 1GB, 1)
if ($gb -lt 10) { Kx 'OPOZ' 'Prostor za posodobitve' ('{0} GB prostega' -f $gb) } else { Kx 'OK' 'Prostor za posodobitve' ('{0} GB prostega' -f $gb) }
if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') { Kx 'OPOZ' 'Čaka na ponovni zagon' 'Posodobitve čakajo na ponovni zagon.' }
$codes = @{ '80070070' = 'premalo prostora'; '800F0922' = 'rezervirana particija ali VPN'; '80073712' = 'poškodovana shramba komponent'; '800F081F' = 'manjkajoče izvorne datoteke'; '80240034' = 'prenos ni uspel'; '8024402C' = 'posrednik ali DNS'; '80244022' = 'strežnik ni na voljo'; '80070005' = 'dostop zavrnjen' }
try {
  $search = (New-Object -ComObject Microsoft.Update.Session).CreateUpdateSearcher()
  $count = $search.GetTotalHistoryCount()
  $hist = @()
  if ($count -gt 0) { $hist = @($search.QueryHistory(0, [Math]::Min($count, 60)) | Where-Object { $_.Operation -eq 1 }) }
  if ($hist.Count -eq 0) { Kx 'INFO' 'Zgodovina posodobitev' 'Zgodovina je prazna.' }
  else {
    $ok = $hist | Where-Object { $_.ResultCode -eq 2 -or $_.ResultCode -eq 3 } | Sort-Object Date -Descending | Select-Object -First 1
    if (-not $ok) { Kx 'OPOZ' 'Zadnja uspešna namestitev' 'Nobena namestitev ni uspela.' }
    elseif ($ok.Date -lt (Get-Date).AddDays(-45)) { Kx 'OPOZ' 'Zadnja uspešna namestitev' ('{0:d. M. yyyy}: {1}' -f $ok.Date, $ok.Title) }
    else { Kx 'OK' 'Zadnja uspešna namestitev' ('{0:d. M. yyyy}: {1}' -f $ok.Date, $ok.Title) }
    $failed = @($hist | Where-Object { ($_.ResultCode -eq 4 -or $_.ResultCode -eq 5) -and $_.Date -gt (Get-Date).AddDays(-30) } | Select-Object -First 6)
    foreach ($f in $failed) {
      $hex = '{0:X8}' -f $f.HResult
      $why = if ($codes.ContainsKey($hex)) { ' (' + $codes[$hex] + ')' } else { '' }
      Kx 'NAPAKA' ('Ni uspelo: ' + $f.Title) ('{0:d. M. yyyy}, koda 0x{1}{2}' -f $f.Date, $hex, $why)
    }
    if ($failed.Count -eq 0) { Kx 'OK' 'Neuspele namestitve (30 dni)' 'Ni jih bilo.' }
  }
} catch { Kx 'INFO' 'Zgodovina posodobitev' ('Zgodovine ni mogoče prebrati: ' + (First $_.Exception.Message)) }
