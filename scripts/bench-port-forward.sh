#!/usr/bin/env bash
# Port-forward benchmark under Wine: bytes through a console forward against
# the loopback test server's relay and agent, beside the relay's own
# throughput in the same run (VV_BENCH_MIB each way, 16 unless set; three
# runs, each after the machine's load). Never run by ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
. "$root/scripts/wine-env.sh"
work="$(mktemp -d)"
server_dir="$work/server"
trap 'bash "$root/tests/server/start_test_server.sh" stop "$server_dir"; wine_env_down; rm -rf "$work"' EXIT
wine_env_up "$build"
VV_TEST_SERVER_SECONDS=1800 bash "$root/tests/server/start_test_server.sh" start "$server_dir" "$build/testca"
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$server_dir/info.json")"
for run in 1 2 3; do
  echo "run $run, load:$(uptime | sed 's/.*load average://')"
  wine "$build/console/bench/bench_port_forward.exe" "http://127.0.0.1:$port" "${VV_BENCH_MIB:-16}" </dev/null 2>&1
done
