#!/usr/bin/env bash
# Screenshots of the list, text and grid viewers and the export dialog, taken under Xvfb.
# Usage: tools/viewer_screenshot.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/screenshots}")
build=${2:-$root/build}
mkdir -p "$out"
cmake --build "$build" --target viewer_screenshot
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tools/viewer_screenshot/viewer_screenshot" "$out"
