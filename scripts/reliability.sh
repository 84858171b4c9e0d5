#!/usr/bin/env bash
# The reliability jobs of CI, after the default build and suite (scripts/test.sh):
#   fuzz  - the libFuzzer targets under ASan + UBSan, FUZZ_SECONDS each (scripts/fuzz.sh);
#   tsan  - the engine, the device services and the photo library (which decodes on worker
#           threads) with their tests under ThreadSanitizer, but for the decoding of a
#           20,000-pixel-square picture on one thread (a memory bound, no threads to watch, and
#           minutes of work under the sanitizer on two cores; the default and asan suites run it);
#   asan  - the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, but for the
#           end-to-end roads through the HUD, the preview and the demo (Roads/HudRoad.*,
#           HudPreview.*, Demo.*): they record video and restart the app against wall-clock limits
#           that a Debug build under the sanitizer on a loaded machine does not keep; the default
#           suite runs them;
#   tidy  - clang-tidy's bug-prone and performance checks (scripts/tidy.sh).
# The sanitizer build, the largest, comes last and in CI is removed once its tests ran.
# Each runs whatever the others did; the run fails when any of them failed. Pass job names to run
# only those. On two cores the four take about 20 minutes.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs_wanted=("$@")
[ ${#jobs_wanted[@]} -gt 0 ] || jobs_wanted=(fuzz tsan tidy asan)
cores=$(nproc)
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}

# What the failing tests of a job printed, shortened to the lines that say why; shown at the end of
# the run, where a reader of the CI output looks first.
mkdir -p build
digest=build/reliability-failures.txt
: >"$digest"
run_ctest() {
  local log="build/$1-ctest.log" status=0
  ctest --preset "$1" -j "$cores" >"$log" 2>&1 || status=1
  tail -n 12 "$log"
  if [ "$status" -ne 0 ]; then
    {
      echo "-- $1: why its tests failed (whole output in $log)"
      grep -E '\[  FAILED  \]|: Failure$|^Expected|^  Actual|^Value of|^Which is|ERROR: |SUMMARY: |runtime error|^    #[0-3] |Segmentation|Subprocess aborted|\*\*\*Exception|Timeout' "$log" | head -n 80
    } >>"$digest"
  fi
  return "$status"
}

run_fuzz() { bash scripts/fuzz.sh; }
# Line tables only in CI here too (see scripts/build.sh).
tsan_flags=()
[ "${CI:-}" = true ] && tsan_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
run_tsan() {
  cmake --preset tsan "${tsan_flags[@]}" >/dev/null && cmake --build --preset tsan -j "$cores" | grep -E 'error|FAILED|No space' ;
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  run_ctest tsan
}
# In CI the sanitizer build keeps line tables only (enough for every report's file and line): full
# debug info makes it several gigabytes, on a machine that also holds the other builds. The
# build is removed once its tests ran.
asan_flags=()
[ "${CI:-}" = true ] && asan_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
run_asan() {
  local status=0
  cmake --preset asan "${asan_flags[@]}" >/dev/null && cmake --build --preset asan -j "$cores" | grep -E 'error|FAILED|No space' ;
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  run_ctest asan || status=1
  [ "${CI:-}" = true ] && rm -rf build/asan
  return "$status"
}
run_tidy() { bash scripts/tidy.sh; }

passed=0
failed=0
for job in "${jobs_wanted[@]}"; do
  echo "== reliability job $job"
  start=$SECONDS
  if "run_$job"; then
    passed=$((passed + 1))
    echo "== $job passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    echo "== $job FAILED after $((SECONDS - start)) s"
  fi
done
echo "reliability: $passed passed, $failed failed"
[ -s "$digest" ] && cat "$digest"
[ "$failed" -eq 0 ]
