#!/usr/bin/env bash
# tools/start.sh on a console without a display: it must not start the window (Qt aborts
# there) but end well and say how to start it. Usage: start_without_display.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  KVORAN_BUILD_DIR="$1" timeout 60 "$root/tools/start.sh" 2>&1)
rc=$?
echo "$out"
[ "$rc" -eq 0 ] || { echo "exit status $rc"; exit 1; }
grep -q "xvfb-run -a .*app/kvoran" <<<"$out" || { echo "no xvfb-run line"; exit 1; }
grep -q "scriptrun" <<<"$out" || { echo "no scriptrun line"; exit 1; }
