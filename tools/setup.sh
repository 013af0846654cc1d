#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
set -euo pipefail
packages=(
  cmake g++ ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libqt6sql6-sqlite
  libpcre2-dev libcurl4-openssl-dev libmimalloc-dev
  xvfb dbus fonts-dejavu-core fonts-liberation x11-apps imagemagick
  clang libclang-rt-14-dev lua5.4
  libqt6sql6-psql libsqlite3-dev postgresql sqlite3
  libxlsxwriter-dev libreoffice-calc-nogui
  ca-certificates curl libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xkb-dev xdg-utils
  libfile-mimeinfo-perl shared-mime-info openbox x11-xkb-utils
  libasound2-dev libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont libcanberra-dev
  sound-theme-freedesktop libssl-dev sox
  php-cli
  libglib2.0-bin python3-gi
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
