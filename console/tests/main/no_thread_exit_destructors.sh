#!/usr/bin/env bash
# The program registers no thread-exit destructors: this toolchain frees a
# thread's emulated thread-local storage before it runs their destructors, so a
# thread-local with a destructor is destroyed on freed memory when a worker ends.
# Usage: no_thread_exit_destructors.sh NM PROGRAM
set -euo pipefail
symbols="$("$1" "$2")"
if [ -z "$symbols" ]; then
  echo "no symbols read from $2" >&2
  exit 1
fi
if grep -q "__cxa_thread_atexit" <<<"$symbols"; then
  echo "$2 registers thread-exit destructors: a thread_local with a destructor is linked in" >&2
  exit 1
fi
echo "no thread-exit destructors in $2"
