#!/usr/bin/env bash
# Fails when a module includes a header of a module on its own rung or above it
# in console/LAYERS (one rung per line, lowest first; "allow A -> B" lines name
# the exceptions). Also fails for a module folder that has no rung.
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
[ "$status" -eq 0 ] && echo "check-layers: every include points down $layers"
exit "$status"
