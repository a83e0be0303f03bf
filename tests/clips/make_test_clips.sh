#!/usr/bin/env bash
# Makes the H.264 clips of the tests in DIR (once; an existing clip is kept).
set -euo pipefail
dir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$dir"
make() {
  local name="$1"; shift
  [ -s "$dir/$name" ] || python3 "$here/make_h264_clip.py" "$dir/$name" "$@"
}
make pattern-320-240.bin pattern 320 240 30
make pattern-330-186.bin pattern 330 186 30
make pattern-1920-1080.bin pattern 1920 1080 2
make quarters-1280-720.bin quarters 1280 720 12
