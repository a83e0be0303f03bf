# Sourced by the benchmark scripts: a Wine prefix and the loopback test server
# for one run, both taken down on exit. Sets root, build, work, port and base.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VV_BUILD:-$root/build}"
export VV_ROOT="$root"
. "$root/scripts/wine-env.sh"
work="$(mktemp -d)"
server_dir="$work/server"
trap 'bash "$root/tests/server/start_test_server.sh" stop "$server_dir"; wine_env_down; rm -rf "$work"' EXIT
wine_env_up "$build"
VV_TEST_SERVER_SECONDS=1800 bash "$root/tests/server/start_test_server.sh" start "$server_dir" "$build/testca"
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$server_dir/info.json")"
base="http://127.0.0.1:$port"
