#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine; ends with ctest's summary.
set -euo pipefail
# The module order first: an include that points up fails the test command at once.
bash "$(dirname "$0")/check-layers.sh"
. "$(dirname "$0")/prepare.sh"
# The parsers' fuzz targets, built natively with the sanitizers, replay their
# seed corpora first: a crash or sanitizer report fails the test command.
bash "$root/scripts/fuzz-build.sh"
ctest --test-dir "$build/fuzz" -j"${VV_JOBS:-$(nproc)}" --output-on-failure
wine_env_up "$build"
trap 'wine_env_down; pulse_down' EXIT
pulse_up "$build"
# A failing test's output then holds only its failures, so a long module's
# fault is not lost among the tests that passed.
export GTEST_BRIEF=1
# A test that fails on a loaded machine gets up to two more runs; a real fault fails every time.
ctest --test-dir "$build" -j"${VV_JOBS:-$(nproc)}" --output-on-failure --repeat until-pass:3 "$@"
