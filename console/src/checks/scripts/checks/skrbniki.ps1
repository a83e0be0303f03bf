# pregled: skrbniki
$cs = Get-CimInstance Win32_ComputerSystem
$dc = ($cs.DomainRole -ge 4)
if ($dc) { Kx 'INFO' 'Domenski krmilnik' 'Lokalnih računov ni; pregledani so člani skupine Skrbniki.' }
$admins = $null
try { $admins = @(Members 'S-1-5-32-544') } catch {}
if ($null -eq $admins) { Kx 'OPOZ' 'Članstva v skupini Skrbniki ni mogoče prebrati' 'Seznam članov ni na voljo.' }
else {
  $lvl = if ($admins.Count -gt 4) { 'OPOZ' } else { 'INFO' }
  Kx $lvl ('Skupina Skrbniki ({0})' -f $admins.Count) ($admins -join ', ')
}
if (-not $dc) {
  $old = (Get-Date).AddDays(-180)
  $locked = @{}
  Get-CimInstance Win32_UserAccount -Filter 'LocalAccount = True' -ErrorAction SilentlyContinue | ForEach-Object { $locked[$_.Name] = $_.Lockout }
  foreach ($u in @(Get-LocalUser -ErrorAction SilentlyContinue)) {
    $sid = $u.SID.Value
    if ($sid -like '*-500') {
      if ($u.Enabled) { Kx 'OPOZ' ('Vgrajeni skrbnik ' + $u.Name) 'Račun je omogočen.' } else { Kx 'OK' ('Vgrajeni skrbnik ' + $u.Name) 'Račun je onemogočen.' }
      continue
    }
    if ($sid -like '*-501') { if ($u.Enabled) { Kx 'NAPAKA' ('Gost ' + $u.Name) 'Račun gosta je omogočen.' }; continue }
    if (-not $u.Enabled) { continue }
    $isAdmin = $null -ne $admins -and @($admins | Where-Object { $_ -like ('*\' + $u.Name) }).Count -gt 0
    $kind = if ($null -eq $admins) { 'Račun ' } elseif ($isAdmin) { 'Skrbnik ' } else { 'Uporabnik ' }
    $notes = @()
    if (-not $u.PasswordRequired) { $notes += 'geslo ni obvezno' }
    if (-not $u.PasswordExpires) { $notes += 'geslo nikoli ne poteče' }
    if ($locked[$u.Name]) { $notes += 'zaklenjen' }
    $isOld = $false
    if ($u.LastLogon) {
      $notes += ('zadnja prijava {0:d. M. yyyy}' -f $u.LastLogon)
      if ($u.LastLogon -lt $old) { $isOld = $true; $notes += 'star račun' }
    } else { $notes += 'brez zabeležene prijave' }
    $lvl = 'INFO'
    if ($isAdmin -and -not $u.PasswordRequired) { $lvl = 'NAPAKA' } elseif ($isAdmin -and $isOld) { $lvl = 'OPOZ' }
    Kx $lvl ($kind + $u.Name) ($notes -join ', ')
  }
}
