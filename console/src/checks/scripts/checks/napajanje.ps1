# pregled: napajanje
$plan = Get-CimInstance -Namespace root\cimv2\power -ClassName Win32_PowerPlan -Filter 'IsActive = True' -ErrorAction SilentlyContinue
Kx 'INFO' 'Načrt porabe' $(if ($plan) { $plan.ElementName } else { 'neznan' })
$q = @(powercfg /q SCHEME_CURRENT SUB_SLEEP STANDBYIDLE 2>$null)
$ac = $q | Where-Object { $_ -match 'AC.*0x([0-9a-fA-F]+)' } | ForEach-Object { [Convert]::ToInt32($Matches[1], 16) } | Select-Object -First 1
if ($ac -gt 0) { Kx 'OPOZ' 'Spanje na omrežnem napajanju' ('po {0} min' -f [int]($ac / 60)) } elseif ($null -ne $ac) { Kx 'OK' 'Spanje na omrežnem napajanju' 'nikoli' }
if ((RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled') -eq 1) { Kx 'INFO' 'Hitri zagon' 'Vklopljen: izklop ni pravi izklop.' }
if ((RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\Power' 'HibernateEnabled') -eq 1) { Kx 'INFO' 'Mirovanje' 'Vklopljeno.' }
foreach ($a in @(Get-NetAdapter -Physical -ErrorAction SilentlyContinue | Where-Object { $_.Status -ne 'Disabled' })) {
  $pm = Get-NetAdapterPowerManagement -Name $a.Name -ErrorAction SilentlyContinue
  $magic = if ($pm) { "$($pm.WakeOnMagicPacket)" } else { 'neznano' }
  $title = 'Omrežna kartica ' + $a.Name
  if ($pm -and ("$($pm.AllowComputerToTurnOffDevice)" -eq 'Enabled' -or "$($pm.DeviceSleepOnDisconnect)" -eq 'Enabled' -or $magic -ne 'Enabled')) {
    Kx 'OPOZ' $title ('Varčevanje vklopljeno ali ne zbudi računalnika; magični paket: {0}' -f $magic)
  } else { Kx 'INFO' $title ('magični paket: {0}' -f $magic) }
}
$bat = @(Get-CimInstance Win32_Battery -ErrorAction SilentlyContinue)
foreach ($b in $bat) {
  $title = 'Baterija ' + $b.Name
  if ($b.BatteryStatus -in 4, 5) { Kx 'OPOZ' $title ('{0} %, nizka ali kritična' -f $b.EstimatedChargeRemaining) } else { Kx 'INFO' $title ('{0} %' -f $b.EstimatedChargeRemaining) }
}
if ($bat.Count -eq 0) { Kx 'INFO' 'Baterija ali UPS prek USB' 'Ni je.' }
foreach ($p in @(@('APCPBEAgent', 'APC PowerChute'), @('upsmon', 'NUT'), @('EatonIPPService', 'Eaton IPP'), @('PowerPanel Personal', 'CyberPower PowerPanel'))) {
  $s = Get-Service -Name $p[0] -ErrorAction SilentlyContinue
  if (-not $s) { continue }
  if ($s.Status -eq 'Running') { Kx 'OK' ('Programska oprema UPS: ' + $p[1]) 'Teče.' } else { Kx 'OPOZ' ('Programska oprema UPS: ' + $p[1]) ('{0}' -f $s.Status) }
}
$n = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; Id = 41; StartTime = (Get-Date).AddDays(-30) } -ErrorAction SilentlyContinue).Count
if ($n -gt 0) { Kx 'OPOZ' 'Izpadi napajanja ali zrušitve (30 dni)' ('{0}' -f $n) }
