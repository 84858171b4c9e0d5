#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its committed seed corpus,
# working in a copy so the committed corpus stays as it is. FUZZ_SECONDS sets the time per target
# (default 25). Prints each target's executions; fails on the first finding, whose input is left
# under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${FUZZ_SECONDS:-25}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=build/fuzz/run
findings=build/fuzz/findings
rm -rf "$work"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The same leaks inside system libraries as the suite allows (fontconfig, behind the text layout).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target=build/fuzz/fuzz/fuzz_$name
  cp -r "$corpus" "$work/$name"
  log="$work/$name.log"
  # A fixed seed: a CI run explores the same way each time, new findings come from longer local runs.
  if "$target" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$findings/$name-" "$work/$name" >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
    echo "fuzz_$name: $runs executions in ${seconds}s, no finding"
  else
    echo "fuzz_$name: FINDING (see $log and $findings/)"
    tail -40 "$log"
    failed=1
  fi
done
exit "$failed"
