#!/usr/bin/env bash
# Fails when the program named links a library that only a module beside it
# should bring: every start would map and relocate it before main().
set -euo pipefail
program=$1
command -v readelf >/dev/null || { echo "readelf (binutils) is not installed"; exit 1; }
[ -f "$program" ] || { echo "$program is not built"; exit 1; }
libraries=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
if grep -E '^lib(Qt6(Network|Concurrent|Svg|Multimedia)|rtmidi|fluidsynth)\.' <<<"$libraries"; then
  echo "$program links the libraries above at start; they belong in a module."
  exit 1
fi
echo "$program links no module's library."
