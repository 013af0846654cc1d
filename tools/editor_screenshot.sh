#!/usr/bin/env bash
# Screenshot of the script editor with a highlighted Pascal script, taken under Xvfb.
# Usage: tools/editor_screenshot.sh [OUT.png] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/editor.png}
build=${2:-$root/build}
cmake --build "$build" --target editor_screenshot
xvfb-run -a -s "-screen 0 800x600x24" "$build/tools/editor_screenshot/editor_screenshot" "$out"
