# pregled: pot
$ads = @(Get-CimInstance Win32_NetworkAdapterConfiguration -Filter 'IPEnabled = True' -ErrorAction SilentlyContinue)
$any = $false
foreach ($a in $ads) {
  $v4 = @($a.IPAddress | Where-Object { $_ -match '^\d+\.\d+\.\d+\.\d+$' })
  if ($v4.Count -gt 0) { $any = $true }
  $how = if ($a.DHCPEnabled) { 'DHCP' } else { 'ročno' }
  $gw = if ($a.DefaultIPGateway) { $a.DefaultIPGateway -join ', ' } else { 'ni' }
  $dns = if ($a.DNSServerSearchOrder) { $a.DNSServerSearchOrder -join ', ' } else { 'ni' }
  Kx 'INFO' ('Kartica: ' + $a.Description) ('{0} ({1}), prehod {2}, DNS {3}' -f ($v4 -join ', '), $how, $gw, $dns)
}
if (-not $any) { Kx 'NAPAKA' 'Omrežje' 'Nobena omrežna kartica nima naslova IPv4.' }
$gws = @($ads | ForEach-Object { $_.DefaultIPGateway } | Where-Object { $_ -match '^\d+\.\d+\.\d+\.\d+$' } | Sort-Object -Unique)
if ($gws.Count -eq 0) { Kx 'NAPAKA' 'Privzeti prehod' 'Računalnik nima privzetega prehoda.' }
elseif ($gws.Count -eq 1) { Kx 'INFO' 'Ena sama pot ven' 'En privzeti prehod, brez nadomestne poti.' }
foreach ($g in $gws) {
  $ping = New-Object System.Net.NetworkInformation.Ping
  try { $r = $ping.Send($g, 1000) } catch { $r = $null }
  if ($r -and $r.Status -eq 'Success') { Kx 'OK' ('Prehod ' + $g) ('odgovarja v {0} ms' -f $r.RoundtripTime) }
  else { Kx 'OPOZ' ('Prehod ' + $g) 'Ne odgovarja na ping (nekateri usmerjevalniki ping zavračajo).' }
}
foreach ($n in @(@($Server, ('DNS: ' + $Server)), @('one.one.one.one', 'DNS: javna imena'))) {
  $sw = [Diagnostics.Stopwatch]::StartNew()
  try {
    $ips = @([Net.Dns]::GetHostAddresses($n[0]) | ForEach-Object { $_.IPAddressToString })
    Kx 'OK' $n[1] ('{0} v {1} ms' -f ($ips -join ', '), $sw.ElapsedMilliseconds)
  } catch { Kx 'NAPAKA' $n[1] ('Imena {0} ni mogoče razrešiti: {1}' -f $n[0], (First $_.Exception.Message)) }
}
$tcp = TcpOk $Server $Port 3000
if ($tcp) { Kx 'OK' ('TCP {0}:{1}' -f $Server, $Port) 'Povezava deluje.' }
else { Kx 'NAPAKA' ('TCP {0}:{1}' -f $Server, $Port) 'Ni povezave: požarni zid, posrednik ali izpad strežnika.' }
if (TcpOk '1.1.1.1' 443 3000) { Kx 'OK' 'Internet (TCP 443)' 'Javni naslov 1.1.1.1 je dosegljiv.' }
else { Kx 'OPOZ' 'Internet (TCP 443)' 'Javni naslov 1.1.1.1 ni dosegljiv na vratih 443.' }
if ($tcp) {
  $client = New-Object Net.Sockets.TcpClient
  try {
    $client.Connect($Server, $Port)
    $errs = New-Object Collections.ArrayList
    $cb = [Net.Security.RemoteCertificateValidationCallback] { param($s, $c, $ch, $e) if ($e -ne 'None') { [void]$errs.Add([string]$e) }; $true }
    $ssl = New-Object Net.Security.SslStream($client.GetStream(), $false, $cb)
    $ssl.ReadTimeout = 4000
    $ssl.WriteTimeout = 4000
    $ssl.AuthenticateAsClient($Server, $null, [Security.Authentication.SslProtocols]::Tls12, $false)
    if ($errs.Count -gt 0) { Kx 'NAPAKA' 'TLS do strežnika' ('Potrdilo ni veljavno ({0}): napačna ura, posrednik, ki pregleduje promet, ali manjkajoča korenska potrdila.' -f ($errs -join ', ')) }
    else {
      $cert = New-Object Security.Cryptography.X509Certificates.X509Certificate2($ssl.RemoteCertificate)
      $days = [int]($cert.NotAfter - (Get-Date)).TotalDays
      Kx 'OK' 'TLS do strežnika' ('{0}, potrdilo velja še {1} dni' -f $ssl.SslProtocol, $days)
    }
    $req = [Text.Encoding]::ASCII.GetBytes("HEAD / HTTP/1.1`r`nHost: $Server`r`nConnection: close`r`n`r`n")
    $ssl.Write($req, 0, $req.Length)
    $reader = New-Object IO.StreamReader($ssl)
    $date = $null
    for ($i = 0; $i -lt 40; $i++) {
      $line = $reader.ReadLine()
      if (-not $line) { break }
      if ($line -match '^Date:\s*(.+)$') { $date = [DateTime]::Parse($Matches[1]).ToUniversalTime() }
    }
    if ($date) {
      $skew = [int][Math]::Abs(((Get-Date).ToUniversalTime() - $date).TotalSeconds)
      if ($skew -gt 120) { Kx 'NAPAKA' 'Ura računalnika' ('Ura se od strežnika razlikuje za {0} s.' -f $skew) }
      else { Kx 'OK' 'Ura računalnika' ('Razlika do strežnika {0} s.' -f $skew) }
    }
  } catch { Kx 'NAPAKA' 'TLS do strežnika' (First $_.Exception.Message) } finally { $client.Close() }
}
$proxy = @(netsh winhttp show proxy 2>$null | Select-Object -Skip 1 | ForEach-Object { $_.Trim() } | Where-Object { $_ })
Kx 'INFO' 'Posrednik (WinHTTP)' ($proxy -join ' ')
