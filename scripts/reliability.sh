#!/usr/bin/env bash
# The reliability jobs of CI, after the default build and suite (scripts/test.sh):
#   fuzz  - the libFuzzer targets under ASan + UBSan, FUZZ_SECONDS each (scripts/fuzz.sh);
#   tsan  - the engine and the device services with their tests under ThreadSanitizer;
#   asan  - the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, but for the demo's
#           end-to-end run (Roads/HudRoad.PlaysThrough/TheDemo), which waits at most a minute on
#           the wall clock: a Debug build under the sanitizer on two cores takes longer;
#   tidy  - clang-tidy's bug-prone and performance checks (scripts/tidy.sh).
# Each runs whatever the others did; the run fails when any of them failed. Pass job names to run
# only those. On two cores the four take about 20 minutes.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs_wanted=("$@")
[ ${#jobs_wanted[@]} -gt 0 ] || jobs_wanted=(fuzz tsan asan tidy)
cores=$(nproc)
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}

run_fuzz() { bash scripts/fuzz.sh; }
run_tsan() { cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$cores" >/dev/null &&
  ctest --preset tsan -j "$cores" | tail -n 12; }
run_asan() { cmake --preset asan >/dev/null && cmake --build --preset asan -j "$cores" >/dev/null &&
  ctest --preset asan -j "$cores" | tail -n 12; }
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
[ "$failed" -eq 0 ]
