#!/usr/bin/env bash
# The layering check on small made-up trees: it passes when every include points
# down, and fails for an include up the order, sideways on one rung (unless an
# "allow" line names it) and for a module folder without a rung.
set -u
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# tree NAME LAYERS-TEXT FILE=INCLUDE...: a tree with one header per file, each including one header.
tree() {
  local dir="$tmp/$1" layers="$2"
  shift 2
  mkdir -p "$dir/console"
  printf '%s\n' "$layers" >"$dir/console/LAYERS"
  local entry file inc
  for entry in "$@"; do
    file="${entry%%=*}"
    inc="${entry#*=}"
    mkdir -p "$dir/console/src/$(dirname "$file")"
    printf '#pragma once\n#include "%s"\n' "$inc" >"$dir/console/src/$file"
  done
  echo "$dir"
}

expect() {  # expect pass|fail NAME DIR
  local want="$1" name="$2" dir="$3" got
  if bash "$check" "$dir" >"$tmp/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: wanted $want, got $got"
    cat "$tmp/out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

order=$'base\nlog\nkit shell_like\nmain'
expect pass down "$(tree down "$order" main/a.h=kit/b.h kit/b.h=log/c.h log/c.h=base/d.h base/d.h=base/e.h)"
expect fail up "$(tree up "$order" log/c.h=kit/b.h kit/b.h=base/d.h)"
expect fail sideways "$(tree sideways "$order" kit/b.h=shell_like/s.h shell_like/s.h=base/d.h)"
expect pass allowed "$(tree allowed "$order"$'\nallow kit -> shell_like' kit/b.h=shell_like/s.h shell_like/s.h=base/d.h)"
expect fail unplaced "$(tree unplaced "$order" stray/x.h=base/d.h base/d.h=base/e.h)"
expect pass system_headers "$(tree system "$order" log/c.h=product_config.h)"

[ "$failures" -eq 0 ]
