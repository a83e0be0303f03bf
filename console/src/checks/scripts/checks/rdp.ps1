# pregled: rdp
$ts = 'HKLM:\SYSTEM\CurrentControlSet\Control\Terminal Server'
$deny = RegVal $ts 'fDenyTSConnections'
$pol = RegVal 'HKLM:\SOFTWARE\Policies\Microsoft\Windows NT\Terminal Services' 'fDenyTSConnections'
if ($null -ne $pol) { Kx 'INFO' 'Pravilnik skupine' ('Pravilnik nastavi fDenyTSConnections = {0}.' -f $pol); $deny = $pol }
$on = ($deny -eq 0)
Kx 'INFO' 'Oddaljeno namizje' $(if ($on) { 'vklopljeno' } else { 'izklopljeno' })
if ($on) {
  $rdp = "$ts\WinStations\RDP-Tcp"
  if ((RegVal $rdp 'UserAuthentication') -eq 1) { Kx 'OK' 'Preverjanje pristnosti v omrežju (NLA)' 'Vklopljeno.' }
  else { Kx 'OPOZ' 'Preverjanje pristnosti v omrežju (NLA)' 'Izklopljeno: prijavno okno je dosegljivo brez prijave.' }
  if ((RegVal $rdp 'SecurityLayer') -eq 0) { Kx 'OPOZ' 'Varnostna plast' 'Plast RDP brez TLS.' }
  $port = RegVal $rdp 'PortNumber'
  if (-not $port) { $port = 3389 }
  Kx 'INFO' 'Vrata RDP' ('{0}' -f $port)
  $svc = Get-Service -Name TermService -ErrorAction SilentlyContinue
  if ($svc -and $svc.Status -eq 'Running') { Kx 'OK' 'Storitev oddaljenega namizja' 'Teče.' } else { Kx 'NAPAKA' 'Storitev oddaljenega namizja' 'Ne teče.' }
  $listen = @(Get-NetTCPConnection -State Listen -LocalPort $port -ErrorAction SilentlyContinue)
  if ($listen.Count -gt 0) { Kx 'OK' 'Poslušanje' ('Vrata {0} poslušajo.' -f $port) } else { Kx 'NAPAKA' 'Poslušanje' ('Na vratih {0} nihče ne posluša.' -f $port) }
  try {
    $rules = @(Get-NetFirewallRule -Group '@FirewallAPI.dll,-28752' -Direction Inbound -ErrorAction Stop | Where-Object { $_.Enabled -eq 'True' })
    if ($rules.Count -gt 0) { Kx 'OK' 'Požarni zid' ('{0} dovoljenih pravil' -f $rules.Count) } else { Kx 'OPOZ' 'Požarni zid' 'Nobeno pravilo oddaljenega namizja ni vklopljeno.' }
  } catch { Kx 'INFO' 'Požarni zid' 'Pravil ni mogoče prebrati.' }
}
$m = @(Members 'S-1-5-32-555')
if ($m.Count -gt 0) { Kx 'INFO' 'Uporabniki oddaljenega namizja' ($m -join ', ') } else { Kx 'INFO' 'Uporabniki oddaljenega namizja' 'Skupina je prazna.' }
