#!/usr/bin/env bash
# Fails when a module includes a header of a module on its own rung or above it
# in console/LAYERS (one rung per line, lowest first; "allow A -> B" lines name
# the exceptions). Also fails for a module folder that has no rung, and for a KX_
# test hook named outside console/src/hooks/.
# Usage: check-layers.sh [ROOT] (default: this repository).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
layers=console/LAYERS
[ -f "$layers" ] || { echo "check-layers: $layers is missing"; exit 1; }

# rung of every module, allowed same-rung pairs
declare -A rung=()
declare -A allowed=()
n=0
while IFS= read -r line || [ -n "$line" ]; do
  line="${line%%#*}"
  read -r -a words <<<"$line" || true
  [ "${#words[@]}" -gt 0 ] || continue
  if [ "${words[0]}" = allow ]; then
    [ "${#words[@]}" -eq 4 ] && [ "${words[2]}" = "->" ] || { echo "check-layers: bad line in $layers: $line"; exit 1; }
    allowed["${words[1]}>${words[3]}"]=1
    continue
  fi
  n=$((n + 1))
  for m in "${words[@]}"; do
    [ -z "${rung[$m]:-}" ] || { echo "check-layers: $m stands twice in $layers"; exit 1; }
    rung[$m]=$n
  done
done <"$layers"

status=0
for dir in console/src/*/ agent/src/*/; do
  [ -d "$dir" ] || continue
  m="$(basename "$dir")"
  if [ -z "${rung[$m]:-}" ]; then
    echo "check-layers: module $m ($dir) has no rung in $layers"
    status=1
    continue
  fi
  # every quoted include of a header in a module folder: file:line:#include "mod/x.h"
  while IFS=: read -r file lno inc; do
    target="${inc#*\"}"
    target="${target%%/*}"
    [ "$target" = "$m" ] && continue
    [ -n "${rung[$target]:-}" ] || continue  # not a module (generated or system header)
    if [ "${rung[$target]}" -ge "${rung[$m]}" ] && [ -z "${allowed["$m>$target"]:-}" ]; then
      if [ "${rung[$target]}" -eq "${rung[$m]}" ]; then where="on its own rung"; else where="above it"; fi
      echo "$file:$lno: $m includes ${inc#*\#include } of $target, $where in $layers"
      status=1
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' -r "$dir" || true)
done

# A module's CMake dependencies are the modules it includes: a missing one links
# only by chance through another module, an extra one is a dependency nothing uses.
# Libraries of a folder: vv_module(NAME ... DEPS vv_a vv_b ... [SYSLIBS ...]).
declare -A lib_module=()
for cm in console/src/*/CMakeLists.txt agent/src/*/CMakeLists.txt; do
  [ -f "$cm" ] || continue
  m="$(basename "$(dirname "$cm")")"
  for lib in $(tr '\n' ' ' <"$cm" | grep -oE 'vv_module\([[:space:]]*[A-Za-z0-9_]+' | sed -E 's/vv_module\([[:space:]]*//'); do
    lib_module["vv_$lib"]="$m"
  done
done
for cm in console/src/*/CMakeLists.txt agent/src/*/CMakeLists.txt; do
  [ -f "$cm" ] || continue
  dir="$(dirname "$cm")"
  m="$(basename "$dir")"
  deps="$(tr '\n' ' ' <"$cm" | grep -oE 'vv_module\([^)]*\)' |
    awk '{ take = 0; for (i = 1; i <= NF; i++) { w = $i; sub(/\)$/, "", w)
             if (w == "DEPS") take = 1; else if (w == "SOURCES" || w == "SYSLIBS") take = 0
             else if (take) print w } }')"
  declare -A dep_of=() inc_of=()
  for d in $deps; do
    t="${lib_module[$d]:-}"
    [ -n "$t" ] && [ "$t" != "$m" ] && dep_of[$t]=1
  done
  while IFS= read -r t; do
    [ -n "$t" ] && [ "$t" != "$m" ] && [ -n "${rung[$t]:-}" ] && inc_of[$t]=1
  done < <(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$dir" | sed -E 's/.*"//; s/\/$//' | sort -u || true)
  for t in "${!inc_of[@]}"; do
    # a folder of headers only has no library to depend on
    grep -qE 'vv_module' "console/src/$t/CMakeLists.txt" "agent/src/$t/CMakeLists.txt" 2>/dev/null || continue
    if [ -z "${dep_of[$t]:-}" ]; then echo "$cm: $m includes $t but does not depend on it"; status=1; fi
  done
  for t in "${!dep_of[@]}"; do
    if [ -z "${inc_of[$t]:-}" ]; then echo "$cm: $m depends on $t but includes none of its headers"; status=1; fi
  done
  unset dep_of inc_of
done

# The KX_* test hooks are read in one place: a KX_ name anywhere else is a
# second reading of the environment.
while IFS= read -r hit; do
  echo "$hit: a KX_ test hook read outside console/src/hooks/"
  status=1
done < <(grep -rnE '"KX_[A-Z0-9_]' console/src agent/src 2>/dev/null | grep -v '^console/src/hooks/' || true)

[ "$status" -eq 0 ] && echo "check-layers: every include points down $layers"
exit "$status"
