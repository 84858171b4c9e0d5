#!/usr/bin/env bash
# clang-tidy's bug-prone and performance checks (.clang-tidy) over our own code, with the default
# build's compile commands (run scripts/build.sh first). Any warning fails the run. The folders
# are matched from the checkout's root, whatever the checkout's own folder is called ("main" too).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "${TIDY_JOBS:-$(nproc)}" -quiet \
  "^$PWD/(engine|services|qz|app|photos|screens|world|hud|preview|main|host)/" >"$log" 2>&1 || status=$?
# Headers are reached from many files (and through the build's layer-include links): one line each.
findings=$(sed -E 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error):' |
  sed -E 's#^.*/build/[^/]+/layer-include/[a-z]+/##; s#^'"$PWD"'/##' | sort -u || true)
if [ -n "$findings" ] || [ "$status" -ne 0 ]; then
  echo "$findings"
  [ -n "$findings" ] || tail -20 "$log"
  echo "clang-tidy: $(printf '%s\n' "$findings" | grep -c . || true) findings"
  exit 1
fi
echo "clang-tidy: no finding"
