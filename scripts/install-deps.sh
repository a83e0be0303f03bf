#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; does nothing when all are there.
# The console is 64-bit only: no i386 architecture, no 32-bit Wine.
# Wine's H.264 decoder runs on the 64-bit GStreamer plugins; ffmpeg with libx264
# makes the test clips; xdotool gives the session window real X input; PulseAudio
# (a null sink and a pipe source) is the sound card of the sound and voice tests. Mbed TLS
# and usrsctp come as Debian source packages (scripts/third-party.sh): Debian's
# deb-src lines are turned on and dpkg-dev unpacks them. python3-aiortc is the
# agent's WebRTC peer in the direct-path test; iproute2 makes its namespaces.
set -euo pipefail
pkgs=(cmake make ninja-build mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
      wine xvfb xauth googletest nlohmann-json3-dev libz-mingw-w64-dev
      python3 python3-aiohttp python3-cryptography fonts-dejavu-core
      clang libclang-rt-14-dev zlib1g-dev
      gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
      ffmpeg xdotool pulseaudio pulseaudio-utils dpkg-dev python3-aiortc iproute2)
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
update=0
# Debian's source lines beside its binary ones, in either format of the sources files.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  if grep -q '^Types: deb$' "$f" && grep -q '^URIs: .*debian' "$f"; then
    $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"; update=1
  fi
done
if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list && ! grep -q '^deb-src ' /etc/apt/sources.list; then
  grep '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee -a /etc/apt/sources.list >/dev/null; update=1
fi
apt-cache showsrc mbedtls 2>/dev/null | grep -q '^Package:' || update=1
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$update" = 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
