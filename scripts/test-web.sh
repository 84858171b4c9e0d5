#!/usr/bin/env bash
# Builds the web host and passes its tests in a real browser (tools/web/browser_tests.py: headless
# Chromium through the DevTools protocol). The comparison with the Linux host plays the demo with
# the default build's program, which this builds too when it is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/build-web.sh
[[ -x build/default/host/ormaline ]] || bash scripts/build.sh default >/dev/null
python3 tools/web/browser_tests.py
