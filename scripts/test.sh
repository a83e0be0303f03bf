#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine; ends with ctest's summary.
set -euo pipefail
. "$(dirname "$0")/prepare.sh"
wine_env_up "$build"
trap wine_env_down EXIT
ctest --test-dir "$build" -j"${VV_JOBS:-$(nproc)}" --output-on-failure "$@"
