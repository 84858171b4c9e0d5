#!/usr/bin/env bash
# Builds the web host into build/web/site (index.html, ormaline.js, .wasm, .data): the machine's
# set-up (the web toolchain included), the C libraries compiled for WebAssembly from Debian's
# source packages (once; tools/web/build-deps.sh), the offline gazetteer the page carries and the basemap
# it fetches (made by the Linux build's map-data tool) and the "web" preset.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
tools/web/build-deps.sh
[[ -f build/default/build.ninja ]] || cmake --preset default >/dev/null
cmake --build --preset default --target ormaline_map_data >/dev/null 2>&1 ||
  echo "build-web: no offline map data (the map data packages are missing): the page shows coordinates for places and the map its grid"
bash scripts/build.sh web
