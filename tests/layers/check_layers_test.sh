#!/usr/bin/env bash
# The layering check on small made-up trees: it passes when every include points
# down, and fails for an include up the order, sideways on one rung (unless an
# "allow" line names it), for a module folder without a rung, for a module whose
# CMake dependencies differ from the modules it includes, and for a KX_ test
# hook named outside the hooks module.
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

# cmake NAME DIR MODULE DEPS...: MODULE's library with these dependencies.
cmake() {
  local dir="$1" m="$2"
  shift 2
  printf 'vv_module(%s\n  SOURCES a.cpp\n  DEPS %s)\n' "$m" "$*" >"$dir/console/src/$m/CMakeLists.txt"
}
dir="$(tree deps_match "$order" kit/b.h=log/c.h log/c.h=base/d.h base/d.h=base/e.h)"
cmake "$dir" base vv_json; cmake "$dir" log vv_base; cmake "$dir" kit vv_log vv_json
expect pass deps_match "$dir"
dir="$(tree deps_missing "$order" kit/b.h=log/c.h log/c.h=base/d.h base/d.h=base/e.h)"
cmake "$dir" base vv_json; cmake "$dir" log vv_base; cmake "$dir" kit vv_base
expect fail deps_missing "$dir"
dir="$(tree deps_extra "$order" kit/b.h=log/c.h log/c.h=base/d.h base/d.h=base/e.h)"
cmake "$dir" base vv_json; cmake "$dir" log vv_base; cmake "$dir" kit vv_log vv_base
expect fail deps_extra "$dir"

# A KX_ test hook is read only by the hooks module.
hooks_order=$'base\nhooks\nlog'
dir="$(tree hooks_read "$hooks_order" hooks/h.h=base/d.h log/c.h=hooks/h.h)"
printf 'auto v = files::env(L"KX_TEST_LOG");\n' >"$dir/console/src/hooks/h.cpp"
expect pass hooks_in_their_module "$dir"
dir="$(tree hooks_elsewhere "$hooks_order" hooks/h.h=base/d.h log/c.h=hooks/h.h)"
printf 'auto v = files::env(L"KX_TEST_LOG");\n' >"$dir/console/src/log/c.cpp"
expect fail hooks_read_elsewhere "$dir"

[ "$failures" -eq 0 ]
