#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; FUZZ_PRESET=check takes those the test suite's build made) and runs each for a bounded time from its committed seed corpus,
# working in a copy so the committed corpus stays as it is. FUZZ_SECONDS sets the time per target
# (default 25). Prints each target's executions; fails on the first finding, whose input is left
# under build/PRESET/fuzz-findings/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${FUZZ_SECONDS:-25}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
preset=${FUZZ_PRESET:-fuzz}
[[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" --target fuzz_all -j "$jobs"

work=build/$preset/fuzz-run
findings=build/$preset/fuzz-findings
rm -rf "$work"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The same leaks inside system libraries as the suite allows (fontconfig, behind the text layout).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target: its result line in $work/NAME.result, its exit status 1 on a finding.
fuzz_one() {
  local corpus=$1 name target log runs
  name=$(basename "$corpus")
  target=build/$preset/fuzz/fuzz_$name
  cp -r "$corpus" "$work/$name"
  log="$work/$name.log"
  # A fixed seed: a CI run explores the same way each time, new findings come from longer local runs.
  if "$target" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$findings/$name-" "$work/$name" >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
    echo "fuzz_$name: $runs executions in ${seconds}s, no finding" >"$work/$name.result"
  else
    { echo "fuzz_$name: FINDING (see $log and $findings/)"; tail -40 "$log"; } >"$work/$name.result"
    return 1
  fi
}

# As many targets at once as there are cores (each fuzzes on one), results in the corpora's order.
failed=0
corpora=(fuzz/corpus/*/)
at_once=$(nproc)
for ((i = 0; i < ${#corpora[@]}; i += at_once)); do
  pids=()
  for corpus in "${corpora[@]:i:at_once}"; do
    fuzz_one "$corpus" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  for corpus in "${corpora[@]:i:at_once}"; do cat "$work/$(basename "$corpus").result"; done
done
exit "$failed"
