# pregled: diski
foreach ($d in @(Get-PhysicalDisk -ErrorAction SilentlyContinue)) {
  $r = Get-StorageReliabilityCounter -PhysicalDisk $d -ErrorAction SilentlyContinue
  $title = 'Disk {0} {1} {2} {3} GB' -f $d.DeviceId, $d.FriendlyName, $d.MediaType, [Math]::Round($d.Size / 1GB)
  $text = 'zdravje {0}, obraba {1} %, {2} °C, {3} ur, nepopravljenih napak {4}' -f $d.HealthStatus, $r.Wear, $r.Temperature, $r.PowerOnHours, $r.ReadErrorsUncorrected
  if ($d.HealthStatus -eq 'Unhealthy') { Kx 'NAPAKA' $title $text }
  elseif ($d.HealthStatus -eq 'Warning' -or $r.Wear -ge 80 -or $r.Temperature -ge 60 -or $r.ReadErrorsUncorrected -gt 0) { Kx 'OPOZ' $title $text }
  else { Kx 'OK' $title $text }
}
$pred = @(Get-CimInstance -Namespace root\wmi -ClassName MSStorageDriver_FailurePredictStatus -ErrorAction SilentlyContinue)
$fail = @($pred | Where-Object { $_.PredictFailure })
foreach ($p in $fail) { Kx 'NAPAKA' 'SMART napoveduje okvaro' $p.InstanceName }
if ($pred.Count -gt 0 -and $fail.Count -eq 0) { Kx 'OK' 'SMART napoveduje okvaro' 'Noben disk ne napoveduje okvare.' }
foreach ($v in @(Get-CimInstance Win32_LogicalDisk -Filter 'DriveType = 3' -ErrorAction SilentlyContinue)) {
  if (-not $v.Size) { continue }
  $pct = [Math]::Round(100 * $v.FreeSpace / $v.Size, 1)
  $text = '{0} GB prostega ({1} %)' -f [Math]::Round($v.FreeSpace / 1GB, 1), $pct
  if ($pct -lt 5) { Kx 'NAPAKA' ('Nosilec ' + $v.DeviceID) $text } elseif ($pct -lt 12) { Kx 'OPOZ' ('Nosilec ' + $v.DeviceID) $text } else { Kx 'OK' ('Nosilec ' + $v.DeviceID) $text }
}
$ev = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; Id = 7, 11, 51, 55, 98, 153; StartTime = (Get-Date).AddDays(-7) } -ErrorAction SilentlyContinue)
if ($ev.Count -gt 0) { Kx 'OPOZ' 'Napake diska v dnevniku (7 dni)' ('{0}, zadnja {1:d. M. yyyy HH:mm}: {2}' -f $ev.Count, $ev[0].TimeCreated, (First $ev[0].Message)) }
else { Kx 'OK' 'Napake diska v dnevniku (7 dni)' 'Ni jih bilo.' }
