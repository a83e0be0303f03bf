#!/usr/bin/env bash
# LAN tunnel benchmark under Wine: bytes through a console tunnel against the
# loopback test server's LAN relay and agent, beside the relay's own
# throughput in the same run (VV_BENCH_MIB each way, 100 unless set), then the
# processor time of the idle tunnels (VV_BENCH_IDLE seconds, 60 unless set).
# Never run by ctest.
set -euo pipefail
. "$(dirname "$0")/bench-server.sh"
echo "load:$(uptime | sed 's/.*load average://')"
wine "$build/console/bench/bench_lan_tunnel.exe" "$base" "${VV_BENCH_MIB:-100}" "${VV_BENCH_IDLE:-60}" </dev/null 2>&1
