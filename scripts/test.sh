#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine; ends with ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export VV_ROOT="$root"
build="${VV_BUILD:-$root/build}"
bash "$root/scripts/install-deps.sh"
VV_BUILD="$build" bash "$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
/usr/bin/python3 "$root/tests/server/make_testca.py" "$build/testca"
if [ -f "$build/testca/ca.pem" ]; then export VV_TEST_CA="$build/testca/ca.pem"; fi
wine_env_up "$build"
trap wine_env_down EXIT
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure "$@"
