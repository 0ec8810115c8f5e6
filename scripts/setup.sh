#!/usr/bin/env bash
# Installs what building and running Pulvex needs on Debian 12; with --test
# also the outside programs the tests check our files with.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-multimedia-dev
  qt6-translations-l10n
  libgtest-dev libgmock-dev
  libftdi1-dev libusb-1.0-0-dev
  librtmidi-dev libasound2-dev
  libfluidsynth-dev timgm6mb-soundfont
  7zip
  xvfb xauth fonts-dejavu-core
  # The lists and the card editor are set in Arial: its metric twin keeps their
  # widths, where fontconfig would otherwise fall back to a wider face or a slow
  # Type 1 one.
  fonts-liberation2
  python3 python3-xlwt
  locales
)

# Test-only: independent readers of what the program writes. LibreOffice comes
# without its GUI and without recommends, so the run command stays light.
TEST_PACKAGES=(
  unrtf midicsv
  libreoffice-writer-nogui poppler-utils
)
if [ "${1:-}" = "--test" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
  # A dummy JACK server gives the MIDI loopback test a real port. jackd1 only where
  # no JACK is installed: a desktop's jackd2 (or its library) is never replaced.
  if ! command -v jackd >/dev/null 2>&1 \
     && ! dpkg-query -W -f='${Status}' jackd2 2>/dev/null | grep -q "install ok installed" \
     && ! dpkg-query -W -f='${Status}' libjack-jackd2-0 2>/dev/null | grep -q "install ok installed"; then
    PACKAGES+=(jackd1)
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number tests run under a Russian locale (decimal comma) and a French one (decimal comma,
# a space as thousands separator); a locale that is not generated would leave them on "C".
for loc in ru_RU fr_FR; do
  if ! locale -a 2>/dev/null | grep -qix "${loc}\.utf-\?8"; then
    echo "Generating the locale ${loc}.UTF-8"
    $SUDO localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
  fi
done
