#!/usr/bin/env bash
# Builds the native fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz (or $VV_BUILD/fuzz).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}/fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"${VV_JOBS:-$(nproc)}"
