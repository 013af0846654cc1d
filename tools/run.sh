#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts it (tools/start.sh). Arguments go to
# the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here: the program is set up and built, and then not started (see below)." >&2
fi
"$root/tools/setup.sh" run
# A new build tree leaves out the tests and the benchmarks (their packages are tools/test.sh's);
# a tree configured before keeps its choices.
options=()
[ -f "$root/build/CMakeCache.txt" ] || options=(-DKVORAN_TESTS=OFF -DKVORAN_BENCH=OFF)
"$root/tools/build.sh" "$root/build" "${options[@]}"
# The window, or on a console without a display, how to start it.
KVORAN_BUILD_DIR="$root/build" exec "$root/tools/start.sh" "$@"
