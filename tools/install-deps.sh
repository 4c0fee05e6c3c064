#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; both ./run.sh and ./test.sh call it.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  clang libclang-rt-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev zlib1g-dev libx11-dev libxdamage-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev libtinyxml2-dev liblua5.4-dev libsquish-dev
  libabsl-dev libimgui-dev
  libglm-dev libnoise-dev libstb-dev
  xvfb xdotool
  # the source check of raw prints (tools/rawprints.py)
  python3
  # another program's reading of the DDS files we write (a unit test), and tests/e2e/pixqcheck.sh
  imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
