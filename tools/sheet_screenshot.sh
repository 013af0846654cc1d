#!/usr/bin/env bash
# A screenshot of the sheet window of a visible spreadsheet application, taken under Xvfb.
# Usage: tools/sheet_screenshot.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/screenshots}")
build=${2:-$root/build}
mkdir -p "$out"
cmake --build "$build" --target sheet_screenshot
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tools/sheet_screenshot/sheet_screenshot" "$out/sheet_window.png"
