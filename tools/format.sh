#!/usr/bin/env bash
# Checks (default) or applies (--fix) the project's .clang-format on every tracked C++ source.
# Scripts of the engine's own C++Script syntax (test data, samples, the benchmark programs) are
# not C++ and are left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' |
  grep -Ev '(^|/)(data|scripts|samples)/|^bench/cppscript/')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
