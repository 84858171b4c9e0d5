#!/usr/bin/env bash
# Installs the web toolchain (scripts/packages-web.txt), makes the Debian source packages reachable
# (a deb-src line beside the system's deb lines) and proves the toolchain by building and rendering
# the WebGL 2 smoke test at -O2 (tools/web/smoke.sh). scripts/setup.sh runs it: CI builds and tests
# the web host beside the Linux ones.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages-web.txt" | grep -v '^$')

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# Source packages of the libraries compiled for WebAssembly come from the same mirror and suites
# as the installed system, so their versions match the Linux build's.
src_list=/etc/apt/sources.list.d/ormaline-web-src.sources
updated=0
if [[ ! -f $src_list ]]; then
  system_list=/etc/apt/sources.list.d/debian.sources
  if [[ -f $system_list ]]; then
    sed -e 's/^Types:.*/Types: deb-src/' "$system_list" | "${sudo[@]}" tee "$src_list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo[@]}" tee /etc/apt/sources.list.d/ormaline-web-src.list >/dev/null
    "${sudo[@]}" touch "$src_list"
  fi
  "${sudo[@]}" apt-get update -qq
  updated=1
fi

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup-web: installing ${missing[*]}"
  [[ $updated -eq 1 ]] || "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/tools/web/smoke.sh"
