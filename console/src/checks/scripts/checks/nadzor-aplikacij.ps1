# pregled: nadzor-aplikacij
$mode = @{ 0 = 'izklopljen'; 1 = 'revizija'; 2 = 'uveljavljen' }
try {
  $dg = Get-CimInstance -Namespace root\Microsoft\Windows\DeviceGuard -ClassName Win32_DeviceGuard -ErrorAction Stop
  Kx 'INFO' 'WDAC (jedro)' ('{0}' -f $mode[[int]$dg.CodeIntegrityPolicyEnforcementStatus])
  Kx 'INFO' 'WDAC (uporabniški način)' ('{0}' -f $mode[[int]$dg.UsermodeCodeIntegrityPolicyEnforcementStatus])
  if (@($dg.SecurityServicesRunning) -contains 2) { Kx 'OK' 'HVCI' 'Celovitost pomnilnika teče.' } else { Kx 'INFO' 'HVCI' 'Celovitost pomnilnika ne teče.' }
} catch { Kx 'INFO' 'WDAC' 'Podatkov Device Guard ni.' }
$srp = 'HKLM:\SOFTWARE\Policies\Microsoft\Windows\SrpV2'
$rules = 0
foreach ($c in 'Exe', 'Dll', 'Script', 'Msi', 'Appx') {
  $n = @(Get-ChildItem -LiteralPath "$srp\$c" -ErrorAction SilentlyContinue).Count
  if ($n -gt 0) { $rules += $n; Kx 'INFO' ('AppLocker ' + $c) ('{0} pravil, način {1}' -f $n, (RegVal "$srp\$c" 'EnforcementMode')) }
}
$appid = Get-Service -Name AppIDSvc -ErrorAction SilentlyContinue
if ($rules -gt 0 -and (-not $appid -or $appid.Status -ne 'Running')) { Kx 'OPOZ' 'AppLocker' 'Pravila obstajajo, storitev Application Identity ne teče.' }
$sac = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\CI\Policy' 'VerifiedAndReputablePolicyState'
if ($null -ne $sac) { Kx 'INFO' 'Pametni nadzor aplikacij' ('{0}' -f @('izklopljen', 'uveljavljen', 'ocenjevanje')[[int]$sac]) }
try {
  $mp = Get-MpPreference -ErrorAction Stop
  $acts = @($mp.AttackSurfaceReductionRules_Actions)
  Kx 'INFO' 'Pravila ASR' ('{0} blokira, {1} revizija' -f @($acts | Where-Object { $_ -eq 1 }).Count, @($acts | Where-Object { $_ -eq 2 }).Count)
  $ex = @($mp.ExclusionPath | Where-Object { $_ })
  if ($ex.Count -gt 0) { Kx 'INFO' 'Izjeme Defenderja' ($ex -join ', ') }
  $broad = @($ex | Where-Object { $_ -match '^[A-Za-z]:\\?$' -or $_ -match '^[A-Za-z]:\\(Users|Windows|Program Files( \(x86\))?)\\?$' })
  if ($broad.Count -gt 0) { Kx 'OPOZ' 'Široke izjeme Defenderja' ($broad -join ', ') }
} catch { Kx 'INFO' 'Microsoft Defender' 'Nastavitev ni mogoče prebrati.' }
Kx 'INFO' 'Velostran Vuvi in nadzor aplikacij' 'Agenta in konzolo dovolite po podpisu izdajatelja ali zgoščeni vrednosti datoteke, ne z izjemo mape.'
