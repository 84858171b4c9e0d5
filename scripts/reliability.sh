#!/usr/bin/env bash
# The reliability jobs of CI, after the test suite (scripts/test.sh, itself under AddressSanitizer
# and UndefinedBehaviorSanitizer):
#   fuzz  - the libFuzzer targets under ASan + UBSan, FUZZ_SECONDS each (scripts/fuzz.sh; CI sets
#           FUZZ_PRESET=check and fuzzes the targets the suite's build made);
#   tsan  - the code with threads of its own (the engine's main-thread queue and renderer, the bus,
#           the device services, the photo library's readers) with its tests under
#           ThreadSanitizer (clang), but for the memory bounds of decoding huge pictures (a
#           20,000-pixel-square PNG, a JPEG over the budget: peak memory is not the program's own
#           under the sanitizer's shadow, the 20,000-pixel one is minutes of work on two cores, and
#           neither has threads to watch; the suite runs them);
#   tidy  - clang-tidy's bug-prone and performance checks (scripts/tidy.sh), by hand.
# Each runs whatever the others did; the run fails when any of them failed. Pass job names to run
# only those.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs_wanted=("$@")
[ ${#jobs_wanted[@]} -gt 0 ] || jobs_wanted=(fuzz tsan tidy)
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
# In CI: line tables only (enough for every report's file and line) and -O1, which halves the
# build on two cores.
tsan_flags=()
[ "${CI:-}" = true ] && tsan_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
run_tsan() {
  cmake --preset tsan "${tsan_flags[@]}" >/dev/null && cmake --build --preset tsan -j "$cores" | grep -E 'error|FAILED|No space' ;
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  run_ctest tsan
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
