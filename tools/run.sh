#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts it. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" run
# A new build tree leaves out the tests and the benchmarks (their packages are tools/test.sh's);
# a tree configured before keeps its choices.
options=()
[ -f "$root/build/CMakeCache.txt" ] || options=(-DKVORAN_TESTS=OFF -DKVORAN_BENCH=OFF)
"$root/tools/build.sh" "$root/build" "${options[@]}"
if [ -x "$root/build/app/kvoran" ]; then
  exec "$root/build/app/kvoran" "$@"
elif [ -x "$root/build/tools/scriptrun/scriptrun" ]; then
  exec "$root/build/tools/scriptrun/scriptrun" "${@:-$root/tools/samples/hello.pas}"
else
  echo "built; nothing to start yet" >&2
fi
