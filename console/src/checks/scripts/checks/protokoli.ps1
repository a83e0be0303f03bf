# pregled: protokoli
$base = 'HKLM:\SYSTEM\CurrentControlSet\Control\SecurityProviders\SCHANNEL\Protocols'
$set = 0
foreach ($p in 'SSL 2.0', 'SSL 3.0', 'TLS 1.0', 'TLS 1.1', 'TLS 1.2') {
  foreach ($side in 'Server', 'Client') {
    $en = RegVal "$base\$p\$side" 'Enabled'
    if ($null -eq $en) { continue }
    $set++
    $title = '{0} ({1})' -f $p, $side
    if ($p -eq 'TLS 1.2') { if ($en -eq 0) { Kx 'NAPAKA' $title 'TLS 1.2 je izklopljen.' } else { Kx 'OK' $title 'Vklopljen.' } }
    elseif ($en -ne 0) { Kx 'OPOZ' $title 'Star protokol je izrecno vklopljen.' }
    else { Kx 'OK' $title 'Izklopljen.' }
  }
}
if ($set -eq 0) { Kx 'INFO' 'Protokoli SCHANNEL' 'Nič ni nastavljeno izrecno: veljajo privzete vrednosti sistema.' }
$net = 'HKLM:\SOFTWARE\Microsoft\.NETFramework\v4.0.30319'
$rel = RegVal 'HKLM:\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full' 'Release'
if ((RegVal $net 'SchUseStrongCrypto') -eq 1 -or (RegVal $net 'SystemDefaultTlsVersions') -eq 1) { Kx 'OK' '.NET in TLS' 'Močna kriptografija ali sistemski TLS je vklopljen.' }
elseif ($rel -ge 460798) { Kx 'INFO' '.NET in TLS' ('.NET 4.7 ali novejši (izdaja {0}) uporablja sistemski TLS.' -f $rel) }
else { Kx 'OPOZ' '.NET in TLS' 'Starejši .NET brez močne kriptografije lahko uporablja stare protokole.' }
$lm = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\Lsa' 'LmCompatibilityLevel'
if ($null -ne $lm -and $lm -lt 3) { Kx 'OPOZ' 'Prijava NTLM' ('LmCompatibilityLevel = {0}: dovoljen je NTLMv1.' -f $lm) } else { Kx 'OK' 'Prijava NTLM' 'Samo NTLMv2.' }
try {
  $smb = Get-SmbServerConfiguration -ErrorAction Stop
  if ($smb.EnableSMB1Protocol) { Kx 'OPOZ' 'SMB1 (strežnik)' 'Vklopljen.' } else { Kx 'OK' 'SMB1 (strežnik)' 'Izklopljen.' }
  if ($smb.RequireSecuritySignature) { Kx 'OK' 'Podpisovanje SMB' 'Zahtevano.' } else { Kx 'INFO' 'Podpisovanje SMB' 'Ni zahtevano.' }
} catch { Kx 'INFO' 'SMB' 'Nastavitev strežnika SMB ni mogoče prebrati.' }
$start = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Services\mrxsmb10' 'Start'
if ($null -ne $start -and $start -ne 4) { Kx 'OPOZ' 'SMB1 (odjemalec)' 'Gonilnik mrxsmb10 je prisoten in ni onemogočen.' } else { Kx 'OK' 'SMB1 (odjemalec)' 'Izklopljen.' }
