#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Only missing packages are installed; as root or through sudo.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
      libsdl2-dev libfreetype-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
      xvfb xauth openbox
      fonts-liberation2 fonts-liberation libfontconfig-dev
      libavformat-dev libavcodec-dev libavutil-dev libswresample-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
