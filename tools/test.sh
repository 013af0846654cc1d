#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, and runs every test: once in a normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" test
export QT_QPA_PLATFORM=offscreen
"$root/tools/build.sh" "$root/build" -DKVORAN_WERROR=ON -DKVORAN_TESTS=ON -DKVORAN_BENCH=ON
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
if [ "${KVORAN_SKIP_SANITIZE:-0}" != 1 ]; then
  BUILD_TYPE=Debug "$root/tools/build.sh" "$root/build-asan" -DKVORAN_WERROR=ON -DKVORAN_SANITIZE=ON \
    -DKVORAN_TESTS=ON -DKVORAN_BENCH=OFF
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j"$(nproc)")
fi
# Every fuzz target for a bounded time (about a minute in all).
if [ "${KVORAN_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-9} "$root/tools/fuzz.sh"
fi
