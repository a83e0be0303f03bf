#!/usr/bin/env bash
# Sound benchmark: one minute of 48 kHz stereo AAC-LC (a tone over pink noise,
# 160 kbit/s, made by ffmpeg) through the console's player under Wine, and
# beside it in the same run ffmpeg decoding the same stream on one thread.
# Prints the figures; never run by ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
. "$root/scripts/wine-env.sh"
export VV_ROOT="$root"
work="$(mktemp -d)"
trap 'wine_env_down; pulse_down; rm -rf "$work"' EXIT
wine_env_up "$build"
pulse_up "$build"

clip="$work/minute.aac"
ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.2:duration=60" \
  -filter_complex "amix=inputs=2" -ac 2 -c:a aac -profile:a aac_low -b:a 160k -f adts "$clip"

wine "$build/console/bench/bench_sound.exe" "$(winepath -w "$clip")" </dev/null 2>/dev/null

ffmpeg -hide_banner -nostdin -benchmark -threads 1 -i "$clip" -f null - 2>&1 |
  sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\1 \2 \3/p' | tail -n 1 |
  while read -r utime stime rtime; do
    python3 -c 'import sys; u,s,r=map(float,sys.argv[1:4]); print(f"ffmpeg, one thread: {(u+s)*1000:.0f} ms CPU for the same minute ({(u+s)/60*100:.3f} % of one core), {r*1000:.0f} ms wall")' \
      "$utime" "$stime" "$rtime"
  done
