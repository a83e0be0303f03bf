#!/usr/bin/env bash
# Runs every input of a corpus once through a fuzz target (no mutation): the
# exit status is the target's, so a crash or a sanitizer report fails the test.
set -euo pipefail
target="$1"
corpus="$2"
mapfile -d '' inputs < <(find "$corpus" -type f ! -name '.*' -print0 | sort -z)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no inputs in $corpus" >&2
  exit 1
fi
exec "$target" -runs=1 "${inputs[@]}"
