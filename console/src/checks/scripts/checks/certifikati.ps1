# pregled: certifikati
$now = Get-Date
$certs = @()
foreach ($store in 'My', 'Remote Desktop', 'WebHosting') {
  $path = 'Cert:\LocalMachine\' + $store
  if (Test-Path -LiteralPath $path) { $certs += @(Get-ChildItem -LiteralPath $path -ErrorAction SilentlyContinue) }
}
if ($certs.Count -eq 0) { Kx 'INFO' 'Certifikati računalnika' 'V shrambah ni certifikatov.'; return }
$valid = 0
foreach ($c in $certs) {
  $name = if ($c.FriendlyName) { $c.FriendlyName } else { $c.Subject }
  if ($c.NotAfter -lt $now) {
    $lvl = if ($c.Subject -eq $c.Issuer) { 'INFO' } else { 'NAPAKA' }
    Kx $lvl ('Potekel: ' + $name) ('{0:d. M. yyyy}' -f $c.NotAfter)
  } elseif ($c.NotAfter -lt $now.AddDays(30)) {
    Kx 'OPOZ' ('Poteče čez {0} dni: {1}' -f [int]($c.NotAfter - $now).TotalDays, $name) ('{0:d. M. yyyy}' -f $c.NotAfter)
  } else { $valid++ }
}
Kx 'OK' 'Veljavni certifikati' ('{0}' -f $valid)
