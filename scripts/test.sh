#!/usr/bin/env bash
# Sets up the machine, checks that no file includes above its layer (tools/layers.txt), builds,
# and runs the whole test suite (each test case in its own process).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=${1:-default}
bash scripts/setup.sh
python3 tools/check_layers.py
bash scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
