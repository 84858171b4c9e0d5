#!/usr/bin/env bash
# clang-tidy's bug-prone and performance checks (.clang-tidy) over our own code, with the default
# build's compile commands (run scripts/build.sh first). Any warning fails the run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet -warnings-as-errors='*' \
    '/(engine|services|qz|app|photos|screens|world|hud|preview|host)/[^/]' >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sed -E 's/\x1b\[[0-9;]*m//g' | sort -u
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: no finding"
