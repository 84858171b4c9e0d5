#!/usr/bin/env bash
# Builds the web host and passes its tests in a real browser (tools/web/browser_tests.py: headless
# Chromium through the DevTools protocol). The comparison with the Linux host plays the demo with
# a Linux build's program: the one named (CI passes the test suite's), else the default build's,
# which this builds when it is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
linux=${1:-build/default/host/ormaline}
bash scripts/build-web.sh
if [[ ! -x $linux ]]; then
  [[ $linux == build/default/host/ormaline ]] || { echo "test-web: no program at $linux" >&2; exit 1; }
  bash scripts/build.sh default >/dev/null
fi
# A sanitizer build of the program (the suite's) leaves the same system libraries' leaks as the suite.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
python3 tools/web/browser_tests.py --linux "$linux"
