#!/usr/bin/env bash
# The second half of run.sh: starts the test server with its run fixture,
# then the console against it, and ends the server when the console ends.
# Needs a built console in BUILD and a Wine environment (run.sh makes both).
# Usage: run-console.sh BUILD [console arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
shift
portfile="$(mktemp)"
/usr/bin/python3 "$root/tests/server/server.py" --fixture run --port-file "$portfile" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$portfile"' EXIT
for _ in $(seq 1 300); do
  [ -s "$portfile" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$portfile" ]; then
  echo "run.sh: the test server did not start (see its messages above); the console was not started." >&2
  exit 1
fi
port="$(cat "$portfile")"
echo "test server on http://127.0.0.1:$port"
echo "sign in as tehnik / Geslo.123 (a technician), or as skrbnik / Geslo.123 to see every administration page"
KX_TEST_SERVER="http://127.0.0.1:$port" wine "$build/console/src/main/reriziv.exe" "$@"
