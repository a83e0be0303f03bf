#!/usr/bin/env bash
# Transfer benchmark: a file (1 GiB unless VV_BENCH_MIB says otherwise) up to
# the loopback test server and back through the console's transfer functions
# under Wine, and beside it in the same run curl moving the same bytes to the
# same server the same way (one create request, the content as one PUT, the
# content fetched back to disk). Prints the figures; never run by ctest.
set -euo pipefail
. "$(dirname "$0")/bench-server.sh"

mib="${VV_BENCH_MIB:-1024}"
head -c "$((mib * 1048576))" /dev/urandom >"$work/velika.bin"
# Each side starts with no written data of the other still on its way to the disk: the kernel
# slows a writer down while much is waiting, which would time the order of the two runs.
sync

console="$(wine "$build/console/bench/bench_transfer.exe" "$base" "$(winepath -w "$work/velika.bin")" \
  "$(winepath -w "$work/nazaj.bin")" </dev/null 2>/dev/null)"
echo "$console"
sync
cmp -s "$work/velika.bin" "$work/nazaj.bin" && echo "console: the file came back unchanged"

token="$(curl -s -X POST "$base/__test/auth/issue" | python3 -c 'import json,sys; print(json.load(sys.stdin)["accessToken"])')"
size="$(stat -c %s "$work/velika.bin")"
# The checksum the create request carries, made the fastest native way there is (openssl uses the
# CPU's SHA instructions); the upload's whole work, checksum and create included, is timed beside
# the bare PUT, as the console's upload includes both.
checksum() {
  if command -v openssl >/dev/null; then openssl dgst -sha256 -r "$1" | cut -d' ' -f1; else sha256sum "$1" | cut -d' ' -f1; fi
}
t_up="$(date +%s.%N)"
sum="$(checksum "$work/velika.bin")"
id="$(curl -s -X POST -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  -d "{\"deviceId\":\"bench\",\"direction\":\"ToDevice\",\"remotePath\":\"C:\\\\bench\\\\curl.bin\",\"fileName\":\"curl.bin\",\"sizeBytes\":$size,\"sha256\":\"$sum\",\"overwrite\":false,\"printOnDevice\":false}" \
  "$base/api/transfers" | grep -o '"id": *"[^"]*"' | cut -d'"' -f4)"
# Each curl run must move the whole file: a refused request would time a tiny error reply.
read -r up up_code < <(curl -s -o /dev/null -w '%{time_total} %{http_code}\n' -X PUT -H "Authorization: Bearer $token" \
  -H "Content-Range: bytes 0-$((size - 1))/$size" -H 'Content-Type: application/octet-stream' \
  -T "$work/velika.bin" "$base/api/transfers/$id/content")
t_up_end="$(date +%s.%N)"
# The download the way the console makes it: create the record, ask for its status until the
# agent has the file, then fetch the content (without the console's 400 ms wait before asking).
# Timed by the clock alone: a Python start costs seconds on a loaded machine.
t_down="$(date +%s.%N)"
down_id="$(curl -s -X POST -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  -d '{"deviceId":"bench","direction":"FromDevice","remotePath":"C:\\bench\\curl.bin","fileName":"curl.bin","overwrite":false}' \
  "$base/api/transfers" | grep -o '"id": *"[^"]*"' | cut -d'"' -f4)"
for ((tries = 0; ; tries++)); do
  curl -s -H "Authorization: Bearer $token" "$base/api/transfers/$down_id" | grep -q '"status": *"Completed"' && break
  if ((tries == 1200)); then echo "curl: the download record never completed"; exit 1; fi
  sleep 0.05
done
read -r down down_code < <(curl -s -o "$work/curl.bin" -w '%{time_total} %{http_code}\n' -H "Authorization: Bearer $token" \
  "$base/api/transfers/$down_id/content")
t_end="$(date +%s.%N)"
if [ "$up_code" != 200 ] || [ "$down_code" != 200 ] || ! cmp -s "$work/velika.bin" "$work/curl.bin"; then
  echo "curl: the transfer failed (upload $up_code, download $down_code)"
  exit 1
fi
# curl's download checks nothing; the console hashes what it writes, so curl plus the checksum of
# what it wrote is given beside it.
t0="$(date +%s.%N)"
checksum "$work/curl.bin" >/dev/null
t1="$(date +%s.%N)"
whole="$(awk -v a="$t_down" -v b="$t_end" 'BEGIN { print b - a }')"
check="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
up_whole="$(awk -v a="$t_up" -v b="$t_up_end" 'BEGIN { print b - a }')"
python3 - "$mib" "$up" "$whole" "$down" "$check" "$console" "$up_whole" <<'PY'
import re, sys
m, u, w, d, c = map(float, sys.argv[1:6])
uw = float(sys.argv[7])
print(f"curl: upload {m/u:.0f} MiB/s ({u:.1f} s), with its checksum and create {m/uw:.0f} MiB/s ({uw:.1f} s)")
print(f"curl: download {m/w:.0f} MiB/s ({w:.1f} s with its create and status requests), download and checksum {m/(w+c):.0f} MiB/s ({w+c:.1f} s)")
print(f"curl: download of the content alone {m/d:.0f} MiB/s ({d:.1f} s)")
# The console's figures beside curl's: the goal is 0.8 or more each way.
def rate(pattern):
    found = re.search(pattern, sys.argv[6])
    return float(found.group(1)) if found else None
up_c, down_c, content_c = rate(r"upload (\d+) MiB/s"), rate(r"download (\d+) MiB/s"), rate(r"content alone (\d+) MiB/s")
if up_c and down_c:
    print(f"console/curl: upload {up_c/(m/u):.2f}x against the bare PUT, {up_c/(m/uw):.2f}x against the same work "
          f"(checksum, create, PUT)")
    print(f"console/curl: download {down_c/(m/w):.2f}x, content alone {(content_c or 0)/(m/d):.2f}x, "
          f"against curl and its checksum {down_c/(m/(w+c)):.2f}x")
PY
