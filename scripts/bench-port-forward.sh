#!/usr/bin/env bash
# Port-forward benchmark under Wine: bytes through a console forward against
# the loopback test server's relay and agent, beside the relay's own
# throughput in the same run (VV_BENCH_MIB each way, 16 unless set; three
# runs, each after the machine's load). Never run by ctest.
set -euo pipefail
. "$(dirname "$0")/bench-server.sh"
for run in 1 2 3; do
  echo "run $run, load:$(uptime | sed 's/.*load average://')"
  wine "$build/console/bench/bench_port_forward.exe" "$base" "${VV_BENCH_MIB:-16}" </dev/null 2>&1
done
