#!/usr/bin/env bash
# Installs what building and running Pulvex needs on Debian 12; with --test
# also the outside programs the tests check our files with.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-multimedia-dev
  libgtest-dev libgmock-dev
  libftdi1-dev libusb-1.0-0-dev
  librtmidi-dev libasound2-dev
  libfreexl-dev
  7zip
  xvfb xauth fonts-dejavu-core
  python3 python3-xlwt
)

# Test-only: independent readers of what the program writes (LibreOffice comes
# without its GUI and without recommends, so the run command stays light), and
# Clang for CI's second compiler.
TEST_PACKAGES=(
  unrtf midicsv
  libreoffice-writer-nogui poppler-utils
  clang
)
if [ "${1:-}" = "--test" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
