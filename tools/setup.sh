#!/usr/bin/env bash
# Installs the Debian packages of one use. Usage: tools/setup.sh [run|test]
#   run   what building and running the program needs (tools/run.sh)
#   test  that, and what the tests, the fuzz targets and the benchmarks need (the default;
#         tools/test.sh)
# The comment on each line says what needs its packages.
set -euo pipefail
use=${1:-test}
# Building the program and running it. The -dev packages bring the run-time libraries the
# program links; the lines after them are loaded or read only while it runs.
run_packages=(
  cmake g++ ninja-build pkg-config  # the build
  qt6-base-dev libgl-dev  # Qt 6: windows, dialogs, D-Bus, the dataset layer; its libqt6gui6
                          # holds the platform plugins (X11; offscreen, as the bus starts it)
  libpcre2-dev libcurl4-openssl-dev libssl-dev  # regular expressions, downloads, MD5 (libcrypto)
  libsqlite3-dev libxlsxwriter-dev libzip-dev libexpat1-dev  # databases; workbooks (XLSX: zip, XML)
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xkb-dev  # window and keyboard routines
  libasound2-dev libsndfile1-dev libfluidsynth-dev libcanberra-dev  # sound routines
  libqt6sql6-sqlite libqt6sql6-psql  # Qt's SQL drivers: SQLite files, PostgreSQL servers (client only)
  fonts-dejavu-core fonts-liberation  # the fixed-pitch and the dialog fonts
  qt6-translations-l10n  # Qt's own texts in Russian: the file dialogs, the standard buttons
  timgm6mb-soundfont sound-theme-freedesktop  # the instruments of MIDI files; event sounds
  ca-certificates xdg-utils dbus  # TLS downloads; documents opened by xdg-open; the session bus
  libdbus-1-dev  # the automation service sets its bus connection's limits through libdbus
)
# Only the tests, the fuzz targets and the benchmarks.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev  # tests/ and bench/
  libmimalloc-dev curl lua5.4  # bench/: the optional allocator, the downloads and bench/compare
  clang libclang-rt-14-dev  # tools/fuzz.sh (libFuzzer)
  clang-format  # tools/format.sh, run by tools/test.sh
  xvfb x11-apps imagemagick  # tests on an X display, screenshots
  postgresql sqlite3  # database tests start their own server; sqlite3 reads the files back
  libreoffice-calc-nogui  # reads written workbooks back; ".xls" files (optional at run time)
  libfile-mimeinfo-perl shared-mime-info openbox x11-xkb-utils  # xdg-open, a window manager, setxkbmap
  sox  # reads written sound back
  php-cli  # the query results' PHP page is checked with php -l
  libglib2.0-bin python3-gi  # gdbus and Python's D-Bus client run the automation README's examples
)
case $use in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: tools/setup.sh [run|test]" >&2
    exit 64
    ;;
esac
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
