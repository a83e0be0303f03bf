# pregled: bitlocker
$vols = $null
try { $vols = @(Get-CimInstance -Namespace 'root\cimv2\Security\MicrosoftVolumeEncryption' -ClassName Win32_EncryptableVolume -ErrorAction Stop) }
catch { Kx 'INFO' 'BitLocker' 'BitLocker na tem računalniku ni na voljo.'; return }
if ($vols.Count -eq 0) { Kx 'INFO' 'BitLocker' 'Ni nosilcev za šifriranje.' }
foreach ($v in $vols) {
  $name = if ($v.DriveLetter) { $v.DriveLetter } else { 'brez črke' }
  $conv = (Invoke-CimMethod -InputObject $v -MethodName GetConversionStatus -ErrorAction SilentlyContinue)
  $state = if ($conv) { $conv.ConversionStatus } else { $null }
  if ($state -eq 0 -or $null -eq $state) { Kx 'INFO' ('Nosilec ' + $name) 'Ni šifriran.'; continue }
  $text = switch ($state) { 1 { 'šifriran' } 2 { 'šifriranje {0} %' -f $conv.EncryptionPercentage } 3 { 'dešifriranje' } 4 { 'šifriranje je ustavljeno' } 5 { 'dešifriranje je ustavljeno' } default { 'stanje ' + $state } }
  if ($state -eq 1 -and $v.ProtectionStatus -eq 0) { Kx 'OPOZ' ('Nosilec ' + $name) ($text + ', zaščita je začasno ustavljena') }
  else { Kx 'OK' ('Nosilec ' + $name) $text }
  $k = Invoke-CimMethod -InputObject $v -MethodName GetKeyProtectors -Arguments @{ KeyProtectorType = [uint32]3 } -ErrorAction SilentlyContinue
  if (@(Ids $k).Count -gt 0) { Kx 'OK' ('Ključ za obnovitev ' + $name) 'Številsko geslo za obnovitev obstaja (ključ ni prebran).' }
  else { Kx 'NAPAKA' ('Ključ za obnovitev ' + $name) 'Številskega gesla za obnovitev ni.' }
}
$e = Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-BitLocker/BitLocker Management'; Id = 845 } -MaxEvents 1 -ErrorAction SilentlyContinue
if ($e) { Kx 'INFO' ('Zapis o shranitvi ključa {0:d. M. yyyy}' -f $e.TimeCreated) (First $e.Message) }
Kx 'INFO' 'Kje je ključ' 'Ključ za obnovitev naj bo shranjen v Entra ID, AD ali v dokumentaciji stranke, ne na istem računalniku.'
