#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's private prefix (ctest's emulator).
# Output goes through a file: Wine's helper processes (explorer, services) outlive
# the program and would otherwise hold ctest's pipe open.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
: "${WINEPREFIX:=$here/../build/wineprefix}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
out="$(mktemp)"
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
