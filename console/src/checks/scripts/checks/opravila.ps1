# pregled: opravila
if (-not (Get-Command Get-ScheduledTask -ErrorAction SilentlyContinue)) { Kx 'INFO' 'Načrtovana opravila' 'Ukazi za opravila niso na voljo.'; return }
$tasks = @(Get-ScheduledTask -ErrorAction SilentlyContinue | Where-Object { $_.TaskPath -notlike '\Microsoft\*' })
Kx 'INFO' 'Načrtovana opravila' ('{0} opravil izven Microsoftove mape' -f $tasks.Count)
$seen = @{}
$problems = 0
foreach ($t in $tasks) {
  foreach ($a in @($t.Actions)) {
    if (-not $a.Execute) { continue }
    $exe = [Environment]::ExpandEnvironmentVariables($a.Execute.Trim('"'))
    $line = ($exe + ' ' + [Environment]::ExpandEnvironmentVariables([string]$a.Arguments)).Trim().ToLower()
    if ($seen.ContainsKey($line)) { Kx 'OPOZ' ('Podvojeno: ' + $t.TaskName) ('Enak ukaz kot ' + $seen[$line]); $problems++ }
    else { $seen[$line] = $t.TaskName }
    if ($exe -match '^[A-Za-z]:\\' -and -not (Test-Path -LiteralPath $exe)) { Kx 'NAPAKA' ('Manjka program: ' + $t.TaskName) $exe; $problems++ }
  }
  if ($t.State -ne 'Disabled') {
    $i = Get-ScheduledTaskInfo -InputObject $t -ErrorAction SilentlyContinue
    if ($i -and $i.LastRunTime -gt [DateTime]'2000-01-01' -and @(0, 267009, 267011, 267014, 267045) -notcontains $i.LastTaskResult) {
      Kx 'OPOZ' ('Zadnji zagon ni uspel: ' + $t.TaskName) ('{0:d. M. yyyy HH:mm}, koda 0x{1:X8}' -f $i.LastRunTime, $i.LastTaskResult); $problems++
    }
  }
}
$off = @($tasks | Where-Object { $_.State -eq 'Disabled' })
if ($off.Count -gt 0) { Kx 'INFO' ('Onemogočena opravila ({0})' -f $off.Count) (($off | Select-Object -First 10 | ForEach-Object { $_.TaskName }) -join ', ') }
if ($problems -eq 0) { Kx 'OK' 'Načrtovana opravila' 'Brez težav.' }
