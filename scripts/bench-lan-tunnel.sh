#!/usr/bin/env bash
# LAN tunnel benchmark under Wine: bytes through a console tunnel against the
# loopback test server's LAN relay and agent, beside the relay's own
# throughput in the same run (VV_BENCH_MIB each way, 100 unless set), then the
# processor time of the idle tunnels (VV_BENCH_IDLE seconds, 60 unless set).
# Never run by ctest.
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
echo "load:$(uptime | sed 's/.*load average://')"
wine "$build/console/bench/bench_lan_tunnel.exe" "http://127.0.0.1:$port" "${VV_BENCH_MIB:-100}" "${VV_BENCH_IDLE:-60}" </dev/null 2>&1
