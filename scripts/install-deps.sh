#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; does nothing when all are there.
# The console is 64-bit only: no i386 architecture, no 32-bit Wine.
# Wine's H.264 decoder runs on the 64-bit GStreamer plugins; ffmpeg with libx264
# makes the test clips; xdotool gives the session window real X input; PulseAudio
# (a null sink and a pipe source) is the sound card of the sound and voice tests.
set -euo pipefail
pkgs=(cmake make ninja-build mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
      wine xvfb xauth googletest nlohmann-json3-dev libz-mingw-w64-dev
      python3 python3-aiohttp python3-cryptography fonts-dejavu-core
      clang libclang-rt-14-dev zlib1g-dev
      gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
      ffmpeg xdotool pulseaudio pulseaudio-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
