#!/usr/bin/env bash
# Starts the built program with the arguments given: the calculator's window, or, in a build
# without it, scriptrun on a script. On a console without a display the window cannot open
# (Qt would abort), so it says how to start instead. KVORAN_BUILD_DIR names the build tree
# (default: build/ of the source tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVORAN_BUILD_DIR:-$root/build}
kvoran=$build/app/kvoran
scriptrun=$build/tools/scriptrun/scriptrun
# A display, or a Qt platform chosen by the user (offscreen runs without one).
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}
if [ -x "$kvoran" ] && has_display; then
  exec "$kvoran" "$@"
elif [ -x "$kvoran" ]; then
  rel=${kvoran#"$PWD"/}
  sample=$root/tools/samples/hello.pas
  sample=${sample#"$PWD"/}
  cat >&2 <<MSG
Built. There is no display here (DISPLAY and WAYLAND_DISPLAY are not set), so the window
was not started. Start it on a virtual display (Debian's xvfb package):
  xvfb-run -a $rel${*:+ $*}
or run a script without the window:
  ${scriptrun#"$PWD"/} ${*:-$sample}
MSG
elif [ -x "$scriptrun" ]; then
  exec "$scriptrun" "${@:-$root/tools/samples/hello.pas}"
else
  echo "built; nothing to start yet" >&2
fi
