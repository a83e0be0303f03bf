# pregled: kopije
$found = $false
$wb = Join-Path $env:SystemRoot 'System32\wbadmin.exe'
if (Test-Path -LiteralPath $wb) {
  $v = @(& $wb get versions 2>$null | Where-Object { $_ -match ':' } | Select-Object -Last 3)
  if ($v.Count -gt 0) { $found = $true; Kx 'INFO' 'Windows Server Backup / wbadmin' (($v | ForEach-Object { $_.Trim() }) -join ' · ') }
}
$since = (Get-Date).AddDays(-14)
$bl = @(Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-Backup'; StartTime = $since } -ErrorAction SilentlyContinue)
$bad = @($bl | Where-Object { $_.Id -in 5, 9, 17, 19, 20, 49, 517, 521, 527, 528, 544, 545, 546, 561 })
$good = @($bl | Where-Object { $_.Id -in 4, 14 })
if ($bad.Count -gt 0) { $found = $true; Kx 'NAPAKA' 'Windows kopija ni uspela (14 dni)' ('{0}, zadnja {1:d. M. yyyy HH:mm}' -f $bad.Count, $bad[0].TimeCreated) }
if ($good.Count -gt 0) { $found = $true; Kx 'OK' 'Uspešne Windows kopije (14 dni)' ('{0}, zadnja {1:d. M. yyyy HH:mm}' -f $good.Count, $good[0].TimeCreated) }
$fh = Get-Service -Name fhsvc -ErrorAction SilentlyContinue
if ($fh -and $fh.Status -eq 'Running') { $found = $true; Kx 'INFO' 'Zgodovina datotek' 'Storitev teče.' }
$rp = @(Get-CimInstance -Namespace root\default -ClassName SystemRestore -ErrorAction SilentlyContinue)
if ($rp.Count -gt 0) { Kx 'INFO' 'Obnovitvene točke' ('{0}, zadnja {1} (to ni varnostna kopija podatkov)' -f $rp.Count, $rp[-1].Description) }
$sc = @(Get-CimInstance Win32_ShadowCopy -ErrorAction SilentlyContinue)
if ($sc.Count -gt 0) { $found = $true; Kx 'INFO' 'Senčne kopije' ('{0}' -f $sc.Count) }
$writers = (& vssadmin list writers 2>$null) -join "`n"
if ($writers) {
  $failed = @([regex]::Matches($writers, "Writer name: '([^']+)'[^\n]*\n(?:[^\n]*\n){3}\s*Last error: (?!No error)([^\n]+)") | ForEach-Object { $_.Groups[1].Value })
  if ($failed.Count -gt 0) { Kx 'NAPAKA' 'Zapisovalci VSS z napako' ($failed -join ', ') } else { Kx 'OK' 'Zapisovalci VSS z napako' 'Vsi zapisovalci so brez napake.' }
}
foreach ($p in @(@('VeeamEndpointBackupSvc', 'Veeam Agent'), @('VeeamBackupSvc', 'Veeam Backup'), @('AcronisAgent', 'Acronis'), @('MMS', 'Acronis Cyber Protect'), @('BackupExecAgentAccelerator', 'Backup Exec'), @('UrBackupClientBackend', 'UrBackup'), @('Macrium Service', 'Macrium Reflect'), @('CobianReflectorService', 'Cobian Reflector'), @('SynologyActiveBackupAgent', 'Synology Active Backup'))) {
  $s = Get-Service -Name $p[0] -ErrorAction SilentlyContinue
  if (-not $s) { continue }
  $found = $true
  if ($s.Status -eq 'Running') { Kx 'OK' ('Program za kopije: ' + $p[1]) 'Storitev teče.' } else { Kx 'OPOZ' ('Program za kopije: ' + $p[1]) ('Storitev {0}.' -f $s.Status) }
}
if (-not $found) { Kx 'OPOZ' 'Varnostne kopije na računalniku' 'Na računalniku ni najti kopij: preverite NAS ali oblak.' }
