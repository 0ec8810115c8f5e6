#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its own folder
# on the simulated pulse oximeter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
appdir="$PWD/build/Pulvex"
export QORVEL3_SIMULATOR="${QORVEL3_SIMULATOR:-1}"
cd "$appdir"
exe=./Pulvex
[ -x ./Netvex ] && exe=./Netvex
exec "$exe" "$@"
