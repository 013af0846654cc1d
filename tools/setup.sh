#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need; the comment
# on each line says what needs its packages.
set -euo pipefail
packages=(
  cmake g++ ninja-build pkg-config git  # the build
  libgtest-dev libgmock-dev libbenchmark-dev  # tests/ and bench/
  qt6-base-dev libgl-dev libqt6sql6-sqlite  # Qt 6: windows, dialogs, D-Bus, the dataset layer
  libpcre2-dev libcurl4-openssl-dev libmimalloc-dev  # regular expressions, downloads, allocator
  xvfb dbus fonts-dejavu-core fonts-liberation x11-apps imagemagick  # X/D-Bus tests, fonts, screenshots
  clang libclang-rt-14-dev lua5.4  # tools/fuzz.sh (libFuzzer); bench/compare (Lua)
  libqt6sql6-psql libsqlite3-dev postgresql sqlite3  # database routines and their tests
  libxlsxwriter-dev libreoffice-calc-nogui  # workbook export; tests read workbooks back
  libzip-dev libexpat1-dev  # the workbook store reads XLSX (zip, XML)
  ca-certificates curl libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xkb-dev xdg-utils  # network, shell and window routines
  libfile-mimeinfo-perl shared-mime-info openbox x11-xkb-utils  # their tests: xdg-open, a window manager, setxkbmap
  libasound2-dev libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont libcanberra-dev  # sound routines
  sound-theme-freedesktop libssl-dev sox  # event sounds; MD5 (libcrypto); sox reads written sound
  php-cli  # the query results' PHP page is checked with php -l
  libglib2.0-bin python3-gi  # gdbus and Python's D-Bus client run the automation README's examples
  libdbus-1-dev  # the automation service sets its bus connection's limits through libdbus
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
