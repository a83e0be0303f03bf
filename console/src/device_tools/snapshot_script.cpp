// The settings snapshot script: twelve groups of settings, one
// Kx 'INFO' '<section>' '<item>' per item. Read-only; a step in a try block
// whose command fails reports nothing.
#include "device_tools/snapshot_tool.h"

namespace vv::device_tools {

// This PowerShell text lists the computer's settings as section and item pairs. snapshot_thread
// runs it through run_tool_script, and it needs Kx, RegVal and Members defined before it starts.
// The section becomes a key in sections_from_findings, and the whole item text is what
// compute_drift compares. The wording is therefore part of the stored data: after a change to a
// section name or an item's format, unchanged settings appear as removed and added against older
// baselines.
const std::string_view snapshot_script = R"PS(# posnetek nastavitev
foreach ($a in @(Get-CimInstance Win32_NetworkAdapterConfiguration -Filter 'IPEnabled=TRUE')) {
  $ip = @($a.IPAddress | Where-Object { $_ -match '^\d+\.' }) -join ', '
  $how = if ($a.DHCPEnabled) { ' (DHCP)' } else { ' (ročno)' }
  Kx 'INFO' 'Omrežje' ('IP ' + $a.Description + ': ' + $ip + $how)
  foreach ($g in @($a.DefaultIPGateway | Where-Object { $_ -match '^\d+\.' })) { Kx 'INFO' 'Omrežje' ('prehod ' + $g) }
  if ($a.DNSServerSearchOrder) { Kx 'INFO' 'Omrežje' ('DNS ' + $a.Description + ': ' + (@($a.DNSServerSearchOrder) -join ', ')) }
}
try {
  foreach ($p in @(Get-NetFirewallProfile -ErrorAction Stop)) {
    $on = if ($p.Enabled) { 'vklopljen' } else { 'IZKLOPLJEN' }
    Kx 'INFO' 'Požarni zid' ($p.Name + ': ' + $on + ', privzeto dohodno ' + $p.DefaultInboundAction)
  }
} catch {}
try { foreach ($m in @(Members 'S-1-5-32-544')) { Kx 'INFO' 'Skrbniki' $m } } catch {}
$rdp = RegVal 'HKLM:\SYSTEM\CurrentControlSet\Control\Terminal Server' 'fDenyTSConnections'
if ($null -ne $rdp -and [int]$rdp -eq 0) { Kx 'INFO' 'Oddaljeno namizje' 'vklopljeno' } else { Kx 'INFO' 'Oddaljeno namizje' 'izklopljeno' }
$px = @(netsh winhttp show proxy 2>$null | ForEach-Object { "$_".Trim() } | Where-Object { $_ } | Select-Object -Skip 1)
if ($px.Count -gt 0) { Kx 'INFO' 'Posrednik' ($px -join ' ') }
$hf = Join-Path $env:windir 'System32\drivers\etc\hosts'
if (Test-Path -LiteralPath $hf) {
  $hosts = @(Get-Content -LiteralPath $hf -ErrorAction SilentlyContinue | ForEach-Object {
    $l = "$_"
    $i = $l.IndexOf('#')
    if ($i -ge 0) { $l = $l.Substring(0, $i) }
    ($l.Trim() -replace '\s+', ' ')
  } | Where-Object { $_ })
  if ($hosts.Count -le 30) { foreach ($h in $hosts) { Kx 'INFO' 'Datoteka hosts' $h } }
  else {
    $sha = [Security.Cryptography.SHA256]::Create()
    $hash = $sha.ComputeHash([Text.Encoding]::UTF8.GetBytes($hosts -join "`n"))
    $hex = (($hash | ForEach-Object { $_.ToString('X2') }) -join '').Substring(0, 16)
    Kx 'INFO' 'Datoteka hosts' ("$($hosts.Count) vnosov, prstni odtis " + $hex)
  }
}
try {
  foreach ($s in @(Get-SmbShare -ErrorAction Stop | Where-Object { -not $_.Special -and -not $_.Name.EndsWith('$') })) {
    Kx 'INFO' 'Deljene mape' ($s.Name + ' = ' + $s.Path)
  }
} catch {}
foreach ($k in @('HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Run', 'HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Run')) {
  try {
    $v = Get-ItemProperty -LiteralPath $k -ErrorAction Stop
    foreach ($p in @($v.PSObject.Properties | Where-Object { -not $_.Name.StartsWith('PS') })) {
      $t = "$($p.Value)"
      if ($t.Length -gt 120) { $t = $t.Substring(0, 120) }
      Kx 'INFO' 'Zagonski programi' ($p.Name + ' = ' + $t)
    }
  } catch {}
}
foreach ($s in @(Get-CimInstance Win32_Service -Filter "StartMode='Auto'")) { Kx 'INFO' 'Samodejne storitve' $s.Name }
try {
  foreach ($r in @(Get-NetFirewallRule -Direction Inbound -Enabled True -Action Allow -ErrorAction Stop | Where-Object { -not $_.Group })) {
    Kx 'INFO' 'Pravila požarnega zidu' $r.DisplayName
  }
} catch {}
try {
  foreach ($t in @(Get-ScheduledTask -ErrorAction Stop | Where-Object { -not $_.TaskPath.StartsWith('\Microsoft\') })) {
    $off = if ("$($t.State)" -eq 'Disabled') { ' (onemogočeno)' } else { '' }
    Kx 'INFO' 'Načrtovana opravila' ($t.TaskPath + $t.TaskName + $off)
  }
} catch {}
$seen = @{}
foreach ($k in @('HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\*', 'HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*')) {
  foreach ($e in @(Get-ItemProperty -Path $k -ErrorAction SilentlyContinue)) {
    if (-not $e.DisplayName -or $e.SystemComponent -eq 1 -or $e.ParentKeyName) { continue }
    $t = ("$($e.DisplayName) $($e.DisplayVersion)").Trim()
    if (-not $seen.ContainsKey($t)) { $seen[$t] = 1; Kx 'INFO' 'Programi' $t }
  }
}
)PS";

}  // namespace vv::device_tools
