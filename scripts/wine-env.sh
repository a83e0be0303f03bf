# Sourced by test.sh and run.sh: a private Wine prefix inside the build folder,
# a persistent wineserver and an Xvfb display. Call wine_env_up BUILD_DIR.
wine_env_up() {
  local build="$1"
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${VV_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and names it once it is ready, so
    # parallel runs never race for one number.
    local fdfile n=""
    fdfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    VV_XVFB_PID=$!
    for _ in $(seq 1 300); do
      n="$(head -n 1 "$fdfile" 2>/dev/null || true)"
      [ -n "$n" ] && break
      kill -0 "$VV_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$fdfile"
    if [ -z "$n" ]; then
      echo "Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$n"
  fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/.vv-ready" ]; then
    echo "preparing the Wine prefix (once)"
    local rc=0
    timeout 300 wineboot -i >/dev/null 2>&1 || rc=$?
    # A prefix whose start hung is not marked ready, so the next run makes it again.
    if [ "$rc" -eq 124 ]; then
      echo "wineboot did not finish within 300 s" >&2
      wineserver -k >/dev/null 2>&1 || true
      return 1
    fi
    wineserver -w
    touch "$WINEPREFIX/.vv-ready"
  fi
  # Without the replacements Wine's DirectWrite draws no text at all, so check them every time.
  if ! grep -q '"Segoe UI"="DejaVu Sans"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine regedit /S "$(winepath -w "$VV_ROOT/scripts/wine-fonts.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
    wineserver -w
    if ! grep -q '"Segoe UI"="DejaVu Sans"' "$WINEPREFIX/user.reg"; then
      echo "the font replacements could not be added to $WINEPREFIX" >&2
      return 1
    fi
  fi
  # The test CA goes into this prefix's trusted roots once per CA (never the machine's).
  if [ -n "${VV_TEST_CA:-}" ] && [ -f "$VV_TEST_CA" ]; then
    local mark="$WINEPREFIX/.vv-ca-$(sha1sum "$VV_TEST_CA" | cut -c1-16)"
    if [ ! -f "$mark" ]; then
      # Wine's certutil is a stub; our own tool adds it through crypt32.
      if wine "$build/tools/add_test_root.exe" "$(winepath -w "$VV_TEST_CA")" </dev/null >/dev/null 2>&1; then
        touch "$mark"
      fi
      wineserver -w
    fi
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_env_down() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VV_XVFB_PID:-}" ]; then kill "$VV_XVFB_PID" 2>/dev/null || true; fi
}

# A private PulseAudio server for the tests: a null sink whose monitor the
# tests record what the console plays, and a pipe source whose FIFO they feed
# as the microphone. Wine's pulse driver reaches it through PULSE_SERVER.
# Call pulse_up BUILD_DIR; it exports PULSE_SERVER, PULSE_LATENCY_MSEC, VV_PULSE_MONITOR and VV_PULSE_FIFO.
pulse_up() {
  local dir="$1/pulse"
  command -v pulseaudio >/dev/null || { echo "pulseaudio is missing" >&2; return 1; }
  pulse_down
  rm -rf "$dir"
  mkdir -p "$dir/runtime" "$dir/home"
  # Its own runtime and home folders: no other PulseAudio on the machine is touched.
  XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" PULSE_SERVER= \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=vv_speakers rate=48000 channels=2" \
    -L "module-pipe-source source_name=vv_microphone file=$dir/microphone.fifo format=s16le rate=16000 channels=1" \
    </dev/null >"$dir/server.log" 2>&1 &
  VV_PULSE_PID=$!
  export PULSE_SERVER="unix:$dir/native" VV_PULSE_MONITOR=vv_speakers.monitor VV_PULSE_FIFO="$dir/microphone.fifo"
  # A sound card's latency: by default the streams buffer for seconds, and a
  # wave-out block would count as queued long after a PC had played it.
  export PULSE_LATENCY_MSEC=20
  for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink vv_speakers >/dev/null && pactl set-default-source vv_microphone >/dev/null
      return 0
    fi
    kill -0 "$VV_PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "PulseAudio did not start:" >&2
  cat "$dir/server.log" >&2
  return 1
}

pulse_down() {
  if [ -n "${VV_PULSE_PID:-}" ]; then
    kill "$VV_PULSE_PID" 2>/dev/null || true
    wait "$VV_PULSE_PID" 2>/dev/null || true
    VV_PULSE_PID=""
  fi
}
