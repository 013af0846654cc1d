#!/usr/bin/env bash
# Screenshot of the graphics window after a script has drawn and plotted on it, taken under
# Xvfb. Usage: tools/graphics_screenshot.sh [OUT.png] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/graphics.png}")
build=${2:-$root/build}
cmake --build "$build" --target graphics_screenshot
xvfb-run -a -s "-screen 0 800x600x24" "$build/tools/graphics_screenshot/graphics_screenshot" "$out"
