# pregled: pred-zagonom
$why = @()
if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending') { $why += 'servisiranje komponent' }
if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') { $why += 'Windows Update' }
$ren = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations'
if ($ren) { $why += ('preimenovanje datotek ({0})' -f @($ren | Where-Object { $_ }).Count) }
$active = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\ComputerName\ActiveComputerName' 'ComputerName'
$next = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName' 'ComputerName'
if ($active -and $next -and $active -ne $next) { $why += ('novo ime računalnika {0}' -f $next) }
if ($why.Count -gt 0) { Kx 'INFO' 'Čaka na ponovni zagon' ($why -join ', ') } else { Kx 'OK' 'Čaka na ponovni zagon' 'nič ne čaka' }
$inst = @(Get-Process -Name TiWorker, TrustedInstaller, wuauclt, msiexec -ErrorAction SilentlyContinue)
if ($inst.Count -gt 0) { Kx 'OPOZ' 'Namestitev morda poteka' (($inst | ForEach-Object { $_.ProcessName } | Sort-Object -Unique) -join ', ') }
else { Kx 'OK' 'Namestitev morda poteka' 'Noben namestitveni proces ne teče.' }
$users = @(Get-CimInstance Win32_Process -Filter "Name = 'explorer.exe'" -ErrorAction SilentlyContinue | ForEach-Object {
  $o = Invoke-CimMethod -InputObject $_ -MethodName GetOwner -ErrorAction SilentlyContinue
  if ($o -and $o.User) { $o.Domain + '\' + $o.User }
} | Sort-Object -Unique)
if ($users.Count -gt 0) { Kx 'OPOZ' 'Prijavljeni uporabniki' ($users -join ', ') } else { Kx 'OK' 'Prijavljeni uporabniki' 'Nihče ni prijavljen.' }
$os = Get-CimInstance Win32_OperatingSystem
Kx 'INFO' 'Zadnji zagon' ('{0:d. M. yyyy HH:mm}, pred {1} dnevi' -f $os.LastBootUpTime, [int]((Get-Date) - $os.LastBootUpTime).TotalDays)
$svcs = @(Get-CimInstance Win32_Service -Filter "Name LIKE 'VelostranVuvi%'" -ErrorAction SilentlyContinue)
if ($svcs.Count -eq 0) { Kx 'OPOZ' 'Storitev Velostran Vuvi' 'Storitve agenta ni mogoče najti.' }
foreach ($s in $svcs) {
  if ($s.StartMode -eq 'Auto') { Kx 'OK' ('Storitev ' + $s.Name) 'Zažene se samodejno.' }
  else { Kx 'NAPAKA' ('Storitev ' + $s.Name) ('Način zagona {0}: agent se po zagonu ne bo povezal.' -f $s.StartMode) }
}
try {
  $bl = Get-BitLockerVolume -MountPoint $env:SystemDrive -ErrorAction Stop
  $pre = @($bl.KeyProtector | Where-Object { $_.KeyProtectorType -match 'Pin|Password|ExternalKey' })
  if ($bl.ProtectionStatus -eq 'On' -and $pre.Count -gt 0) { Kx 'NAPAKA' 'BitLocker ob zagonu' 'Windows ob zagonu čaka na PIN, geslo ali ključ USB in se ne zažene sam.' }
  else { Kx 'OK' 'BitLocker ob zagonu' 'Zagon ne čaka na vnos.' }
} catch { Kx 'INFO' 'BitLocker ob zagonu' 'BitLocker ni na voljo.' }
$d = Get-CimInstance Win32_LogicalDisk -Filter ("DeviceID = '{0}'" -f $env:SystemDrive)
$gb = [Math]::Round($d.FreeSpace / 1GB, 1)
if ($gb -lt 2) { Kx 'NAPAKA' 'Prostor na sistemskem disku' ('{0} GB prostega' -f $gb) }
elseif ($gb -lt 8) { Kx 'OPOZ' 'Prostor na sistemskem disku' ('{0} GB prostega' -f $gb) }
else { Kx 'OK' 'Prostor na sistemskem disku' ('{0} GB prostega' -f $gb) }
