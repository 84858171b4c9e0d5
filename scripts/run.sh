#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app (in a window when a display is there).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
bash scripts/build.sh default >/dev/null
exec build/default/host/ormaline "$@"
