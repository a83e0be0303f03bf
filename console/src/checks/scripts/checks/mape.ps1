# pregled: mape
$srv = Get-Service -Name LanmanServer -ErrorAction SilentlyContinue
if ($srv -and $srv.Status -eq 'Running') { Kx 'OK' 'Storitev Strežnik (deljenje)' 'Teče.' } else { Kx 'OPOZ' 'Storitev Strežnik (deljenje)' 'Ne teče: deljene mape niso dosegljive.' }
foreach ($p in @(Get-NetConnectionProfile -ErrorAction SilentlyContinue)) {
  if ($p.NetworkCategory -eq 'Public') { Kx 'OPOZ' ('Omrežje ' + $p.Name) 'Javno omrežje: deljenje je zaprto.' } else { Kx 'OK' ('Omrežje ' + $p.Name) ('{0}' -f $p.NetworkCategory) }
}
$rules = @(Get-NetFirewallRule -Group '@FirewallAPI.dll,-28502' -Direction Inbound -ErrorAction SilentlyContinue | Where-Object { $_.Enabled -eq 'True' })
if ($rules.Count -gt 0) { Kx 'OK' 'Požarni zid: deljenje datotek' ('{0} dovoljenih pravil' -f $rules.Count) } else { Kx 'OPOZ' 'Požarni zid: deljenje datotek' 'Nobeno pravilo za deljenje datotek in tiskalnikov ni vklopljeno.' }
$smb1 = $false
try { $smb1 = (Get-SmbServerConfiguration -ErrorAction Stop).EnableSMB1Protocol } catch {}
if (-not $smb1) { Kx 'INFO' 'Stari skenerji' 'SMB1 je izklopljen: skenerji izpred leta 2017 morda ne morejo shranjevati v mape.' }
$shares = @(Get-SmbShare -Special $false -ErrorAction SilentlyContinue | Where-Object { -not $_.Name.EndsWith('$') })
if ($shares.Count -eq 0) { Kx 'INFO' 'Deljene mape' 'Ni deljenih map.' }
$wide = 'Everyone|Authenticated Users|Users|Vsi|Overjeni uporabniki|Uporabniki'
foreach ($s in $shares) {
  $title = 'Mapa {0} ({1})' -f $s.Name, $s.Path
  if (-not (Test-Path -LiteralPath $s.Path)) { Kx 'NAPAKA' $title 'Pot ne obstaja.'; continue }
  $acc = @(Get-SmbShareAccess -Name $s.Name -ErrorAction SilentlyContinue)
  $broad = @($acc | Where-Object { $_.AccessControlType -eq 'Allow' -and $_.AccessRight -match 'Full|Change' -and $_.AccountName -match "\\?($wide)$" } | ForEach-Object { '{0}: {1}' -f $_.AccountName, $_.AccessRight })
  $ntfs = @((Get-Acl -LiteralPath $s.Path -ErrorAction SilentlyContinue).Access | Where-Object { $_.AccessControlType -eq 'Allow' -and "$($_.IdentityReference)" -match '^(Everyone|Vsi)$' -and "$($_.FileSystemRights)" -match 'FullControl|Modify' } | ForEach-Object { 'NTFS {0}: {1}' -f $_.IdentityReference, $_.FileSystemRights })
  $all = $broad + $ntfs
  if ($all.Count -gt 0) { Kx 'OPOZ' $title ('Preširoke pravice: ' + ($all -join ', ')) }
  else { Kx 'OK' $title (($acc | ForEach-Object { '{0}: {1}' -f $_.AccountName, $_.AccessRight }) -join ', ') }
}
