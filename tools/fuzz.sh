#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time.
# Usage: tools/fuzz.sh [target...]   (default: every target of fuzz/targets.txt not marked manual)
#   FUZZ_SECONDS   seconds per target (default 8)
#   FUZZ_JOBS      targets run at once (default: the number of cores)
# A finding gives the script a non-zero status; the crashing input is left in
# build-fuzz/findings/<target>/ and can be replayed with: build-fuzz/fuzz/<target> <file>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-fuzz
seconds=${FUZZ_SECONDS:-8}
# The targets of fuzz/targets.txt, less those marked "manual" (run only when named).
mapfile -t all < <(awk '!/^#/ && NF && $1 != "manual" { print $1 }' "$root/fuzz/targets.txt")
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DKVORAN_FUZZ=ON -DKVORAN_GUI=OFF \
  -DKVORAN_BENCH=OFF -DKVORAN_LINE_TABLES=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"

# run_target T: one target's bounded run; its log is build-fuzz/T.log, a finding gives status 1.
run_target() {
  local t=$1 work=$dir/corpus/$1 findings=$dir/findings/$1 seeds=$root/fuzz/corpus/$1 dict=()
  # Seeds stay untouched in the repository; new inputs go to a scratch corpus.
  mkdir -p "$work" "$findings"
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$work" \
    $([ -d "$seeds" ] && echo "$seeds") >"$dir/$t.log" 2>&1
}

# The targets run side by side, one a core (each runs on one thread); the reports follow in
# the list's order once all have ended.
jobs=${FUZZ_JOBS:-$(nproc)}
declare -A pid
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" &
  pid[$t]=$!
done
status=0
for t in "${targets[@]}"; do
  echo "== $t (${seconds}s)"
  if wait "${pid[$t]}"; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$dir/$t.log" | tail -n 2 || true
  else
    echo "finding in $t:"
    tail -n 40 "$dir/$t.log"
    status=1
  fi
done
exit $status
