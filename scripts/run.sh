#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app: in a window when there is a display; without
# one, it plays the bundled demo (demo/demo.json) headless and says where its pictures and video
# went. Arguments are passed to the app as they are (then no demo is played). With --web it builds
# the web host instead and serves it on loopback (tools/web/serve.py; its options follow --web).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [[ ${1:-} == --web ]]; then
  bash scripts/build-web.sh
  exec python3 tools/web/serve.py "${@:2}"
fi
bash scripts/setup.sh
bash scripts/build.sh default >/dev/null
app=build/default/host/ormaline

if [[ $# -gt 0 ]]; then exec "$app" "$@"; fi
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then exec "$app"; fi

# The demo starts as a first run: a data folder and a gallery of its own, made afresh.
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
echo "No display: playing the demo headless (demo/demo.json), log in $demo/demo.log"
status=0
"$app" --headless --scenario demo/demo.json --data-dir "$demo/data" --gallery-dir "$demo/gallery" \
  --out "$demo/screenshots" --log-file "$demo/demo.log" >"$demo/output.txt" 2>"$demo/errors.txt" || status=$?
if [[ $status -eq 0 ]]; then
  echo "The demo played through: $(grep -o 'scenario passed: .*' "$demo/output.txt" | tail -1)"
else
  echo "The demo stopped (exit code $status):" >&2
  cat "$demo/errors.txt" >&2
fi
echo "Screenshots: $(pwd)/$demo/screenshots"
ls -1 "$demo/screenshots" 2>/dev/null | sed 's/^/  /' || true
echo "Gallery (captures, screenshots and the recording): $(pwd)/$demo/gallery"
find "$demo/gallery" -type f 2>/dev/null | sed "s|^$demo/gallery/|  |" | sort || true
exit $status
