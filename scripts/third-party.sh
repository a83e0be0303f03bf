#!/usr/bin/env bash
# Fetches the sources of the libraries that Debian ships only as source
# packages, pinned by version and by the SHA-256 of their .dsc, checks every
# file of each against its .dsc and unpacks it into <build>/third_party/src.
# CMake (cmake/third_party.cmake) cross-builds them from there. Nothing is
# fetched again while the unpacked tree and its stamp are there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${VV_BUILD:-$root/build}}"
dir="$build/third_party"
mkdir -p "$dir/dl" "$dir/src"

# source package, version, upstream version, SHA-256 of the .dsc
pins=(
  "mbedtls 2.28.3-1 2.28.3 a8bf91b5ffb40654efb0ebe0c962ac1e87b8eed5e104880982eaa70dd4bb33e3"
  "libusrsctp 0.9.5.0-2 0.9.5.0 fdf19f731612b462c4d0ed8a0cf75618970161e97a4e414c766e982250b4364c"
)

fail() { echo "third-party: $*" >&2; exit 1; }

for pin in "${pins[@]}"; do
  read -r pkg ver upstream dsc_sha <<<"$pin"
  tree="$dir/src/$pkg-$upstream"
  stamp="$tree/.vv-verified-$ver"
  [ -f "$stamp" ] && continue
  dsc="${pkg}_${ver}.dsc"
  if [ ! -f "$dir/dl/$dsc" ] || ! echo "$dsc_sha  $dir/dl/$dsc" | sha256sum -c --status; then
    rm -f "$dir/dl/${pkg}_"*
    # apt drops its privileges for downloads; the folder must be open to it.
    chmod 0777 "$dir/dl" 2>/dev/null || true
    (cd "$dir/dl" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null 2>&1) \
      || fail "apt-get source $pkg=$ver failed (are Debian's deb-src lines on? scripts/install-deps.sh turns them on)"
  fi
  echo "$dsc_sha  $dir/dl/$dsc" | sha256sum -c --status || fail "$dsc does not match its pinned SHA-256"
  # Every file the .dsc lists, against the .dsc's own SHA-256 list.
  listed=0
  while read -r sha size name; do
    [ -n "$name" ] || continue
    [ -f "$dir/dl/$name" ] || fail "$name is missing"
    [ "$(stat -c %s "$dir/dl/$name")" = "$size" ] || fail "$name has the wrong size"
    echo "$sha  $dir/dl/$name" | sha256sum -c --status || fail "$name does not match $dsc"
    listed=$((listed + 1))
  done < <(awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on{print $1, $2, $3}' "$dir/dl/$dsc")
  [ "$listed" -ge 1 ] || fail "$dsc lists no files"
  rm -rf "$tree"
  dpkg-source --no-check -x "$dir/dl/$dsc" "$tree" >/dev/null
  touch "$stamp"
  echo "third-party: $pkg $ver unpacked"
done
