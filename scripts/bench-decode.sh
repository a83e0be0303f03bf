#!/usr/bin/env bash
# Decoding benchmark: "--bench-decode" of the console on a 10 s 1080p60 clip
# under Wine, and beside it in the same run ffmpeg decoding the same clip with
# one thread and with all threads. Prints the figures; never run by ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
. "$root/scripts/wine-env.sh"
export VV_ROOT="$root"
clip="$build/clips/bench-1080p60.bin"
[ -s "$clip" ] || python3 "$root/tests/clips/make_h264_clip.py" "$clip" bench 1920 1080 10 60
work="$(mktemp -d)"
trap 'wine_env_down; rm -rf "$work"' EXIT
wine_env_up "$build"

# The same access units as one Annex B stream for ffmpeg.
python3 - "$clip" "$work/clip.h264" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
out = open(sys.argv[2], "wb")
i = 0
while i < len(data):
    n = struct.unpack_from("<I", data, i)[0]
    out.write(data[i + 4:i + 4 + n])
    i += 4 + n
PY

mkdir -p "$work/data"
RUVEDIRADORUZ_ADMIN_DATA="$(winepath -w "$work/data")" KX_HIDDEN=1 KX_TEST_LOG="$(winepath -w "$work/events.txt")" \
  wine "$build/console/src/main/reriziv.exe" --bench-decode "$(winepath -w "$clip")" </dev/null >/dev/null 2>&1 || true
echo "console (--bench-decode, Wine):"
sed 's/^/  /' "$work/events.txt" 2>/dev/null || echo "  no event lines"
sed -n 's/.*| video    | [^|]*| \(dekodirnik je zadržal.*\)/  \1/p' "$work/data/logs/reriziv.log" 2>/dev/null || true

frames="$(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read();i=n=0
while i<len(d): i+=4+struct.unpack_from("<I",d,i)[0]; n+=1
print(n)' "$clip")"
for threads in 1 0; do
  label="single thread"; [ "$threads" = 0 ] && label="all threads"
  rtime="$(ffmpeg -hide_banner -nostdin -benchmark -threads "$threads" -f h264 -i "$work/clip.h264" -f null - 2>&1 |
           sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -n 1)"
  python3 -c 'import sys; f,t=int(sys.argv[1]),float(sys.argv[2]); print(f"ffmpeg {sys.argv[3]}: {f} pictures, {f/t:.1f} fps")' \
    "$frames" "$rtime" "$label"
done
