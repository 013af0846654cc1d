#!/usr/bin/env bash
# Sets up the machine, checks the sources' format, builds with warnings as errors, and runs every
# test: once in a normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer,
# then every fuzz target for a bounded time. Every stage runs even when an earlier one failed;
# the script ends by naming each stage that failed, with a non-zero status.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" test || exit 1
export QT_QPA_PLATFORM=offscreen

failed=()
report=()
# The CPU seconds (user and system) of the script's finished children so far, into $cpu: on a
# busy machine a stage's CPU time says more of its cost than its wall time. `times` runs in this
# shell (a command substitution would count its own children only).
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
read_cpu() {
  times >"$cpu_file"
  cpu=$(awk 'NR == 2 { split($1, u, "m"); split($2, s, "m")
    printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$cpu_file")
}
# stage NAME COMMAND...: runs one stage, records its times and whether it failed.
stage() {
  local name=$1 start=$SECONDS before
  shift
  read_cpu
  before=$cpu
  echo "=== stage: $name"
  if ! "$@"; then failed+=("$name"); fi
  read_cpu
  report+=("$name: $((SECONDS - start)) s, CPU $((cpu - before)) s")
}
ran_ok() { [[ " ${failed[*]} " != *" $1 "* ]]; }
suite() { (cd "$1" && shift && ctest --output-on-failure -j"$(nproc)" "$@"); }
sanitized_suite() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 suite "$@"
}

# Both builds keep only line tables as debug information (enough for every stack a test or a
# sanitizer prints), which saves a third of the compile time.
common=(-DKVORAN_WERROR=ON -DKVORAN_LINE_TABLES=ON -DKVORAN_TESTS=ON)
stage format "$root/tools/format.sh"
stage build "$root/tools/build.sh" "$root/build" "${common[@]}" -DKVORAN_BENCH=ON
ran_ok build && stage suite suite "$root/build"
if [ "${KVORAN_SKIP_SANITIZE:-0}" != 1 ]; then
  stage sanitizer-build env BUILD_TYPE=Debug "$root/tools/build.sh" "$root/build-asan" \
    "${common[@]}" -DKVORAN_SANITIZE=ON -DKVORAN_BENCH=OFF
  ran_ok sanitizer-build && stage sanitizer-suite sanitized_suite "$root/build-asan"
fi
if [ "${KVORAN_SKIP_FUZZ:-0}" != 1 ]; then
  stage fuzz env FUZZ_SECONDS="${FUZZ_SECONDS:-9}" "$root/tools/fuzz.sh"
fi

printf "%s\n" "${report[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "every stage passed"
