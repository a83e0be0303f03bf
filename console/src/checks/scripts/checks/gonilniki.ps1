# pregled: gonilniki
$codes = @{ 1 = 'napačna nastavitev'; 3 = 'gonilnik je poškodovan'; 10 = 'naprava se ne zažene'; 12 = 'premalo virov'; 14 = 'potreben je ponovni zagon'; 18 = 'gonilnik je treba znova namestiti'; 19 = 'poškodovan register'; 21 = 'naprava se odstranjuje'; 28 = 'gonilnik ni nameščen'; 31 = 'gonilnika ni mogoče naložiti'; 39 = 'gonilnik je poškodovan ali manjka'; 43 = 'naprava je javila napako'; 52 = 'podpisa gonilnika ni mogoče preveriti' }
$bad = @(Get-CimInstance Win32_PnPEntity -Filter 'ConfigManagerErrorCode <> 0 AND ConfigManagerErrorCode <> 22' -ErrorAction SilentlyContinue | Select-Object -First 15)
foreach ($d in $bad) {
  $c = [int]$d.ConfigManagerErrorCode
  $why = if ($codes.ContainsKey($c)) { ': ' + $codes[$c] } else { '' }
  $lvl = if ($c -eq 45 -or $c -eq 24) { 'INFO' } else { 'OPOZ' }
  Kx $lvl ('Naprava: ' + $d.Name) ('koda {0}{1}' -f $c, $why)
}
if ($bad.Count -eq 0) { Kx 'OK' 'Naprave v upravitelju naprav' 'Nobena naprava nima napake.' }
$old = (Get-Date).AddYears(-6)
$drv = @(Get-CimInstance Win32_PnPSignedDriver -ErrorAction SilentlyContinue | Where-Object { @('NET', 'DISPLAY', 'SCSIADAPTER', 'HDC', 'PRINTER') -contains $_.DeviceClass -and $_.DriverProviderName -notmatch 'Microsoft' })
foreach ($d in $drv) {
  if (-not $d.IsSigned) { Kx 'OPOZ' ('Nepodpisan gonilnik: ' + $d.DeviceName) ('{0} {1}' -f $d.DriverProviderName, $d.DriverVersion) }
  elseif ($d.DriverDate -and $d.DriverDate -lt $old -and $d.DeviceClass -ne 'HDC') { Kx 'INFO' ('Star gonilnik: ' + $d.DeviceName) ('{0:d. M. yyyy}, {1}' -f $d.DriverDate, $d.DriverVersion) }
}
$pnp = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; ProviderName = 'Microsoft-Windows-Kernel-PnP'; Level = 3; StartTime = (Get-Date).AddDays(-7) } -ErrorAction SilentlyContinue)
if ($pnp.Count -gt 0) { Kx 'OPOZ' 'Opozorila Plug and Play (7 dni)' ('{0}: {1}' -f $pnp.Count, (First $pnp[0].Message)) }
$os = Get-CimInstance Win32_OperatingSystem
Kx 'INFO' 'Različica Windows' ('{0} {1}, {2}' -f $os.Caption, $os.Version, $os.OSArchitecture)
