#!/usr/bin/env bash
# Fuzzes one target for a while: bash scripts/fuzz-run.sh TARGET [SECONDS] [extra libFuzzer flags].
# New inputs go to build/fuzz/work/TARGET (the committed seeds are only read);
# a crash leaves its input in build/fuzz/crashes/ — add it to fuzz/corpus/TARGET/
# once the fault is mended, so the test command replays it from then on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}/fuzz"
if [ $# -lt 1 ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer flags]; targets: $(cd "$root/fuzz/corpus" && echo *)" >&2
  exit 2
fi
target="$1"; shift
seconds="${1:-60}"; [ $# -gt 0 ] && shift
[ -d "$root/fuzz/corpus/$target" ] || { echo "no fuzz target named $target" >&2; exit 2; }
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/fuzz-build.sh"
mkdir -p "$build/work/$target" "$build/crashes"
exec "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/$target-" "$@" "$build/work/$target" "$root/fuzz/corpus/$target"
