#!/usr/bin/env bash
# Installs what is missing, builds, starts the local test server and runs the console under Wine.
set -euo pipefail
. "$(dirname "$0")/prepare.sh"
VV_KEEP_DISPLAY=1 wine_env_up "$build"
portfile="$(mktemp)"
/usr/bin/python3 "$root/tests/server/server.py" --port-file "$portfile" &
server=$!
trap 'kill $server 2>/dev/null; wine_env_down' EXIT
for _ in $(seq 1 100); do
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
KX_TEST_SERVER="http://127.0.0.1:$port" wine "$build/console/src/main/reriziv.exe" "$@"
