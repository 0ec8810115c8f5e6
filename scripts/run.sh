#!/usr/bin/env bash
# Installs what is missing, builds the program (without tests and benchmarks),
# and starts it from its own folder. By default the online variant "Netvex" on
# the simulated pulse oximeter; --device uses the real device, --oximeter
# starts the oximeter variant "Pulvex". Other arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
device=simulator
exe=./Netvex
while [ $# -gt 0 ]; do
  case "$1" in
    --device) device=real ;;
    --oximeter) exe=./Pulvex ;;
    *) break ;;
  esac
  shift
done
bash scripts/build.sh --program
if [ "$device" = real ]; then
  # The driver talks to the USB bridge only when no simulator is asked for.
  unset QORVEL3_SIMULATOR
else
  export QORVEL3_SIMULATOR="${QORVEL3_SIMULATOR:-1}"
fi
cd build/Pulvex
[ -x "$exe" ] || exe=./Pulvex
exec "$exe" "$@"
