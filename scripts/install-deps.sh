#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kelvara need, when missing,
# and any further packages named as arguments (what a script of its own needs).
set -euo pipefail
packages=("$@" qt6-base-dev libdeflate-dev libharfbuzz-dev libfontconfig-dev pkg-config cmake g++
          ninja-build libgtest-dev libgeos-dev libboost-dev libxml2-dev libzip-dev xvfb xauth
          fonts-ipafont-mincho fonts-ipafont-gothic fonts-dejavu-core fonts-urw-base35
          qt6-translations-l10n poppler-utils python3 libxml2-utils
          libgdal-dev gdal-bin python3-ezdxf libtiff-dev libtomlplusplus-dev
          openbox xdotool xclip imagemagick libtiff-tools)  # the desktop walk (scripts/desktop-walk.sh)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
