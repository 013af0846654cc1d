#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build"
if [ -x "$root/build/app/kvoran" ]; then
  exec "$root/build/app/kvoran" "$@"
elif [ -x "$root/build/tools/scriptrun/scriptrun" ]; then
  exec "$root/build/tools/scriptrun/scriptrun" "${@:-$root/tools/samples/hello.pas}"
else
  echo "built; nothing to start yet" >&2
fi
