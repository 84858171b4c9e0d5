#!/usr/bin/env bash
# Sets up the machine, checks that no file includes above its layer (tools/layers.txt), builds,
# and runs the whole test suite (each test case in its own process). The suite is built once, by
# clang under AddressSanitizer and UndefinedBehaviorSanitizer (the "check" preset), with the fuzz
# targets beside it: every test is also a memory and undefined-behaviour check, and CI's fuzzing
# needs no build of its own. `scripts/test.sh default` runs the same suite on the optimised build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-check}
bash scripts/setup.sh
python3 tools/check_layers.py
bash scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
