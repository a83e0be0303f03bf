#!/usr/bin/env bash
# Direct path benchmark with the agent outside Wine: the 10 s 1080p60 clip over
# the relay (WebSocket frames on loopback TCP) and over the data channel
# (aiortc on loopback UDP) into the console's peer thread under Wine, one run.
# The agent needs Debian's python3-aiortc, so it runs on /usr/bin/python3.
# Prints for each path pictures per second, send-to-inbox latency, receiving
# CPU per picture, and each picture's arrival to its Present through the
# session's picture path (connection thread, decode, draw, Present);
# `bench-direct.sh --no-show` times the transport alone; `bench-direct.sh --own`
# sends both paths from the bench's own peers in the console's process instead
# (the direct one on our WebRTC stack), each picture shown. Never run by ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
. "$root/scripts/wine-env.sh"
work="$(mktemp -d)"
agent=""
trap '[ -n "$agent" ] && kill "$agent" 2>/dev/null; wine_env_down; rm -rf "$work"' EXIT
wine_env_up "$build"
clip="$build/clips/bench-1080p60.bin"
[ -s "$clip" ] || { mkdir -p "$(dirname "$clip")"; python3 "$root/tests/clips/make_h264_clip.py" "$clip" bench 1920 1080 10 60; }
if [ "${1:-}" = "--own" ]; then
  wine "$build/console/bench/bench_direct_path.exe" "$(winepath -w "$clip")" --show </dev/null 2>/dev/null
  exit
fi
/usr/bin/python3 "$root/console/bench/direct_path_agent.py" "$clip" "$work/port" >"$work/agent.log" 2>&1 &
agent=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { cat "$work/agent.log"; exit 1; }
wine "$build/console/bench/bench_direct_path.exe" "$(winepath -w "$clip")" --agent "$(cat "$work/port")" "$@" </dev/null 2>/dev/null
wait "$agent" || true
cat "$work/agent.log"
agent=""
