# pregled: wifi
$svc = Get-Service -Name WlanSvc -ErrorAction SilentlyContinue
if (-not $svc -or $svc.Status -ne 'Running') { Kx 'INFO' 'Wi-Fi' 'Storitev WLAN ne teče.'; return }
$info = @{}
foreach ($line in @(netsh wlan show interfaces 2>$null)) { if ($line -match '^\s*([^:]+?)\s*:\s*(.+)$') { $info[$Matches[1]] = $Matches[2].Trim() } }
if ($info['State'] -ne 'connected') { Kx 'INFO' 'Wi-Fi' 'Ni povezan.' }
else {
  $sig = [int]($info['Signal'] -replace '%', '')
  $text = 'signal {0} %, kanal {1}, {2}, {3} Mb/s, dostopna točka {4}' -f $sig, $info['Channel'], $info['Radio type'], $info['Receive rate (Mbps)'], $info['BSSID']
  $title = 'Povezan z ' + $info['SSID']
  if ($sig -lt 40) { Kx 'OPOZ' $title $text } elseif ($sig -lt 60) { Kx 'INFO' $title $text } else { Kx 'OK' $title $text }
}
try {
  $ev = @(Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-WLAN-AutoConfig/Operational'; StartTime = (Get-Date).AddDays(-3) } -ErrorAction Stop)
  $disc = @($ev | Where-Object { $_.Id -eq 8003 }).Count
  $fail = @($ev | Where-Object { $_.Id -in 8002, 12013 }).Count
  $conn = @($ev | Where-Object { $_.Id -eq 8001 })
  $text = '{0} prekinitev, {1} neuspelih povezav ali preverjanj' -f $disc, $fail
  if ($disc -gt 30 -or $fail -gt 10) { Kx 'OPOZ' 'Prekinitve Wi-Fi (3 dni)' $text } else { Kx 'INFO' 'Prekinitve Wi-Fi (3 dni)' $text }
  $aps = @($conn | ForEach-Object { (([xml]$_.ToXml()).Event.EventData.Data | Where-Object { $_.Name -eq 'BSSID' }).'#text' } | Sort-Object -Unique).Count
  Kx 'INFO' 'Povezave in prehajanje (3 dni)' ('{0} povezav, {1} dostopnih točk' -f $conn.Count, $aps)
  if ($conn.Count -gt 60) { Kx 'OPOZ' 'Pogosto prehajanje med dostopnimi točkami' ('{0} povezav v treh dneh' -f $conn.Count) }
} catch { Kx 'INFO' 'Dnevnik Wi-Fi' 'Dnevnika ni mogoče prebrati.' }
$profiles = @(netsh wlan show profiles 2>$null | Where-Object { $_ -match ':\s*\S' -and $_ -match 'Profile' })
Kx 'INFO' 'Shranjena brezžična omrežja' ('{0}' -f $profiles.Count)
