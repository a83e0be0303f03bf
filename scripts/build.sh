#!/usr/bin/env bash
# Configures and builds everything into build/ (or $VV_BUILD) with all cores;
# with VV_TARGETS set, only those targets and what they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
# The libraries that come as Debian source packages, checked and unpacked once.
bash "$root/scripts/third-party.sh" "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" "$@" >/dev/null
if [ -n "${VV_TARGETS:-}" ]; then
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$build" -j"${VV_JOBS:-$(nproc)}" --target $VV_TARGETS
else
  cmake --build "$build" -j"${VV_JOBS:-$(nproc)}"
fi
