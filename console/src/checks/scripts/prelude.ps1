$ErrorActionPreference = 'Continue'
function Kx([string]$l, [string]$t, [string]$d) {
  $t = ($t -replace '[\r\n]+', ' ') -replace '\|', '/'
  $d = ($d -replace '[\r\n]+', ' ') -replace '\|', '/'
  Write-Output ('KX|' + $l + '|' + $t + '|' + $d)
}
function TcpOk([string]$h, [int]$p, [int]$ms) {
  $c = New-Object Net.Sockets.TcpClient
  try {
    $a = $c.BeginConnect($h, $p, $null, $null)
    if (-not $a.AsyncWaitHandle.WaitOne($ms)) { return $false }
    $c.EndConnect($a)
    return $c.Connected
  } catch { return $false } finally { $c.Close() }
}
function Sid([string]$s) {
  try {
    return (New-Object Security.Principal.SecurityIdentifier $s).Translate([Security.Principal.NTAccount]).Value
  } catch { return $s }
}
function RegVal([string]$path, [string]$name) {
  try { (Get-ItemProperty -LiteralPath $path -Name $name -ErrorAction Stop).$name } catch { return $null }
}
function Members([string]$sid) {
  if (Get-Command Get-LocalGroupMember -ErrorAction SilentlyContinue) {
    try { return @(Get-LocalGroupMember -SID $sid -ErrorAction Stop | ForEach-Object { $_.Name }) } catch {}
  }
  $n = (Sid $sid) -replace '^.*\\', ''
  $g = [ADSI]('WinNT://./' + $n + ',group')
  return @($g.psbase.Invoke('Members') | ForEach-Object {
    $p = $_.GetType().InvokeMember('ADsPath', 'GetProperty', $null, $_, $null)
    (($p -replace '^WinNT://', '') -replace '^WORKGROUP/', '') -replace '/', '\'
  })
}
function Ids($k) { @($k.VolumeKeyProtectorID | Where-Object { $_ }) }
function First([string]$m) {
  $r = @($m -split "`n" | ForEach-Object { $_.Trim() } | Where-Object { $_ } | Select-Object -First 2) -join ' '
  if ($r.Length -gt 300) { $r = $r.Substring(0, 300) + ' …' }
  $r
}
