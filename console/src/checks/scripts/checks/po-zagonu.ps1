# pregled: po-zagonu
$os = Get-CimInstance Win32_OperatingSystem
$boot = $os.LastBootUpTime
Kx 'INFO' 'Zadnji zagon' ('{0:d. M. yyyy HH:mm:ss}' -f $boot)
try {
  $e = Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-Diagnostics-Performance/Operational'; Id = 100 } -MaxEvents 1 -ErrorAction Stop
  $ms = ([xml]$e.ToXml()).Event.EventData.Data | Where-Object { $_.Name -eq 'BootTime' } | ForEach-Object { [int]$_.'#text' }
  $s = [int]($ms / 1000)
  if ($s -gt 180) { Kx 'OPOZ' 'Trajanje zagona' ('{0} s' -f $s) } else { Kx 'OK' 'Trajanje zagona' ('{0} s' -f $s) }
} catch { Kx 'INFO' 'Trajanje zagona' 'Dnevnik zmogljivosti zagona je prazen ali ni na voljo.' }
try {
  $slow = Get-WinEvent -FilterHashtable @{ LogName = 'Microsoft-Windows-Diagnostics-Performance/Operational'; Id = 101, 102, 103, 106, 109; StartTime = (Get-Date).AddDays(-30) } -MaxEvents 60 -ErrorAction Stop
  $names = $slow | ForEach-Object { (([xml]$_.ToXml()).Event.EventData.Data | Where-Object { $_.Name -eq 'FriendlyName' }).'#text' } | Where-Object { $_ }
  $top = @($names | Group-Object | Sort-Object Count -Descending | Select-Object -First 4 | ForEach-Object { '{0} ({1}x)' -f $_.Name, $_.Count })
  if ($top.Count -gt 0) { Kx 'INFO' 'Upočasnjuje zagon (30 dni)' ($top -join ', ') }
} catch {}
$stopped = @(Get-CimInstance Win32_Service -Filter "StartMode = 'Auto' AND State <> 'Running'" -ErrorAction SilentlyContinue)
$bad = @($stopped | Where-Object { $_.ExitCode -ne 0 -and $_.ExitCode -ne 1077 })
$quiet = $stopped.Count - $bad.Count
foreach ($s in ($bad | Select-Object -First 10)) {
  $deps = @(Get-Service -Name $s.Name -RequiredServices -ErrorAction SilentlyContinue | Where-Object { $_.Status -ne 'Running' } | ForEach-Object { $_.Name })
  $dtext = if ($deps.Count -gt 0) { '; ne teče tudi: ' + ($deps -join ', ') } else { '' }
  Kx 'NAPAKA' ('Storitev ne teče: ' + $s.DisplayName) ('{0}, izhodna koda {1}{2}' -f $s.State, $s.ExitCode, $dtext)
}
if ($bad.Count -gt 10) { Kx 'NAPAKA' 'Storitve' ('in še {0} drugih' -f ($bad.Count - 10)) }
if ($bad.Count -eq 0) { Kx 'OK' 'Samodejne storitve' 'Vse samodejne storitve z napako tečejo.' }
if ($quiet -gt 0) { Kx 'INFO' 'Samodejne storitve, ki ne tečejo brez napake' ('{0}' -f $quiet) }
$scm = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; ProviderName = 'Service Control Manager'; Id = 7000, 7001, 7009, 7011, 7022, 7023, 7024, 7031, 7034; StartTime = $boot } -MaxEvents 30 -ErrorAction SilentlyContinue)
foreach ($e in ($scm | Select-Object -First 6)) { Kx 'OPOZ' ('Dogodek {0} ob {1:HH:mm:ss}' -f $e.Id, $e.TimeCreated) (First $e.Message) }
if ($scm.Count -gt 6) { Kx 'OPOZ' 'Napake storitev od zagona' ('{0} skupaj' -f $scm.Count) }
if ($scm.Count -eq 0) { Kx 'OK' 'Napake storitev od zagona' 'Od zagona ni napak storitev.' }
$since = (Get-Date).AddDays(-14)
$down = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; Id = 41, 6008; StartTime = $since } -ErrorAction SilentlyContinue)
$down += @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; Id = 1001; ProviderName = 'Microsoft-Windows-WER-SystemErrorReporting'; StartTime = $since } -ErrorAction SilentlyContinue)
if ($down.Count -gt 0) {
  $newest = ($down | Sort-Object TimeCreated -Descending | Select-Object -First 1).TimeCreated
  Kx 'OPOZ' 'Nepričakovani izklopi in modri zasloni (14 dni)' ('{0}, zadnji {1:d. M. yyyy HH:mm}' -f $down.Count, $newest)
} else { Kx 'OK' 'Nepričakovani izklopi (14 dni)' 'Ni jih bilo.' }
