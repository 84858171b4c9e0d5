#!/usr/bin/env bash
# Configures and builds one preset (default: "default").
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-default}
# In CI the optimised build keeps line tables only (enough for every failure's file and line): full
# debug information makes compiling and linking the many test programs far slower on a small machine.
ci_flags=()
if [[ ${CI:-} == true && $preset == default ]]; then
  ci_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
[[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" "${ci_flags[@]}" >/dev/null
cmake --build --preset "$preset"
