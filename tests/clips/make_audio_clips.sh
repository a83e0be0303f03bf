#!/usr/bin/env bash
# Makes the AAC clips of the tests in DIR (once; an existing clip is kept):
# AAC-LC in ADTS of a 1 kHz sine, at 48 and 44.1 kHz, stereo and mono.
# Usage: make_audio_clips.sh DIR [SECONDS]
set -euo pipefail
dir="$1"
seconds="${2:-2}"
mkdir -p "$dir"
for rate in 48000 44100; do
  for channels in 2 1; do
    out="$dir/tone-$rate-$channels.aac"
    [ -s "$out" ] && continue
    ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "sine=frequency=1000:sample_rate=$rate:duration=$seconds" \
      -ac "$channels" -c:a aac -profile:a aac_low -b:a 128k -f adts "$out.part"
    mv "$out.part" "$out"
  done
done
