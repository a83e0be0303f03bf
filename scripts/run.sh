#!/usr/bin/env bash
# Installs what is missing, builds the console (and nothing it does not run),
# starts the local test server with its run fixture and runs the console under Wine.
set -euo pipefail
# The program and the tool that adds the test certificate authority to the
# Wine prefix; the tests and benchmarks are left to scripts/test.sh.
run_targets="reriziv add_test_root"
export VV_TARGETS="$run_targets"
. "$(dirname "$0")/prepare.sh"
VV_KEEP_DISPLAY=1 wine_env_up "$build"
trap wine_env_down EXIT
bash "$root/scripts/run-console.sh" "$build" "$@"
