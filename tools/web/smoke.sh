#!/usr/bin/env bash
# Builds tools/web/smoke.cpp at -O2 with Debian's emscripten and checks that headless Chromium
# (software WebGL 2 through SwiftShader) draws its orange triangle over the whole canvas.
# Output under build/web-smoke. Exit status 0 only when the screenshot shows the colour.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/env.sh"
out=$root/build/web-smoke
mkdir -p "$out"
rm -f "$out/smoke.html" "$out/smoke.png"

# MINIFY_HTML=0: emscripten 3.1.6 hands htmlmin its options as a nested list and fails at -O1 and
# above. SINGLE_FILE puts the module in the page, so the browser can load it from a file: URL.
emcc -O2 -std=c++20 "$here/smoke.cpp" -o "$out/smoke.html" --shell-file "$here/smoke.html" \
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sMINIFY_HTML=0 -sSINGLE_FILE=1

# Chromium refuses to start as root inside its sandbox; only then is the sandbox turned off.
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
# The virtual time budget lets the page instantiate the module and draw before the screenshot.
timeout 120 chromium --headless=new "${sandbox[@]}" --use-angle=swiftshader --enable-unsafe-swiftshader \
  --user-data-dir="$out/profile" --window-size=320,240 --hide-scrollbars \
  --virtual-time-budget=10000 --screenshot="$out/smoke.png" "file://$out/smoke.html" \
  >"$out/chromium.log" 2>&1 || { cat "$out/chromium.log"; exit 1; }

python3 "$here/png_colour.py" "$out/smoke.png" 255 128 0
