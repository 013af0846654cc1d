#!/usr/bin/env bash
# Screenshot of the main window on the expression page after an evaluation, taken under Xvfb
# with a fresh program directory. Usage: tools/app_screenshot.sh [OUT.png] [BUILD_DIR] [PAGE]
# PAGE 1 shows the script page while a script runs; the scenes convert, messages, languages,
# help and about are described in tools/app_screenshot/main.cpp.
#   tools/app_screenshot.sh --docs [BUILD_DIR]   writes docs/main-window.png, the README's picture
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --docs ]; then
  set -- "$root/docs/main-window.png" "${2:-$root/build}" 0
fi
out=$(realpath -m "${1:-$root/kvoran.png}")
build=${2:-$root/build}
cmake --build "$build" --target app_screenshot
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The help files the build wrote beside the program.
cp "$build"/app/Kvoran_Help_*.txt "$dir"/ 2>/dev/null || true
KVORAN_PROGRAM_DIR="$dir" xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tools/app_screenshot/app_screenshot" "$out" "${3:-0}"
