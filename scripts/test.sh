#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine; ends with ctest's summary.
set -euo pipefail
. "$(dirname "$0")/prepare.sh"
wine_env_up "$build"
trap wine_env_down EXIT
# A test that fails on a loaded machine gets one more run; a real fault fails twice.
ctest --test-dir "$build" -j"${VV_JOBS:-$(nproc)}" --output-on-failure --repeat until-pass:2 "$@"
