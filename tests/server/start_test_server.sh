#!/usr/bin/env bash
# start DIR CERTDIR | stop DIR: a test server for one test program, detached from
# ctest's pipes; it ends by itself after --max-seconds even when stop never runs.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
cmd="$1" dir="$2"
case "$cmd" in
  start)
    certs="$3"
    mkdir -p "$dir"
    rm -f "$dir/info.json"
    [ -f "$certs/ca.pem" ] || /usr/bin/python3 "$here/make_testca.py" "$certs"
    setsid /usr/bin/python3 "$here/server.py" --info-file "$dir/info.json" --bind2 127.0.0.2 \
      --tls "trusted=$certs/server.pem,$certs/server.key" \
      --tls "untrusted=$certs/untrusted-server.pem,$certs/untrusted-server.key" \
      --max-seconds "${VV_TEST_SERVER_SECONDS:-900}" </dev/null >"$dir/server.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
      [ -f "$dir/info.json" ] && exit 0
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    cat "$dir/server.log"
    exit 1
    ;;
  stop)
    [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null
    rm -f "$dir/pid"
    exit 0
    ;;
esac
exit 2
