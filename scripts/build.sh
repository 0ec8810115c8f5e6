#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
# --program builds only the program and what it ships (no tests, no benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
checks=ON
if [ "${1:-}" = "--program" ]; then
  checks=OFF
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPULVEX_TESTS="$checks" -DPULVEX_BENCH="$checks" >/dev/null
cmake --build build --parallel "$(nproc)"
