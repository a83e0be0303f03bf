# pregled: profili
$list = 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList'
$bad = 0
foreach ($k in @(Get-ChildItem -LiteralPath $list -ErrorAction SilentlyContinue | Where-Object { $_.PSChildName -like 'S-1-5-21-*' })) {
  $sid = $k.PSChildName
  $path = RegVal $k.PSPath 'ProfileImagePath'
  $state = RegVal $k.PSPath 'State'
  $who = Sid ($sid -replace '\.bak$', '')
  if ($sid -like '*.bak') { Kx 'NAPAKA' ('Podvojen profil: ' + $who) $path; $bad++ }
  elseif (-not $path -or -not (Test-Path -LiteralPath $path)) { Kx 'NAPAKA' ('Profil brez mape: ' + $who) $path; $bad++ }
  elseif ($path -like '*\TEMP*' -or ($state -band 0x800)) { Kx 'NAPAKA' ('Začasni profil: ' + $who) $path; $bad++ }
  else { Kx 'OK' ('Profil ' + $who) $path }
}
$ev = @(Get-WinEvent -FilterHashtable @{ LogName = 'Application'; ProviderName = 'Microsoft-Windows-User Profiles Service'; Id = 1508, 1509, 1511, 1515; StartTime = (Get-Date).AddDays(-30) } -MaxEvents 3 -ErrorAction SilentlyContinue)
foreach ($e in $ev) { Kx 'OPOZ' ('Dogodek profila {0}' -f $e.Id) ('{0:d. M. yyyy HH:mm}: {1}' -f $e.TimeCreated, (First $e.Message)); $bad++ }
if ($bad -eq 0) { Kx 'OK' 'Uporabniški profili' 'Brez težav.' }
