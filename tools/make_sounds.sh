#!/usr/bin/env bash
# Generates the app's interface sounds into resources/Sound/ with sox (Debian package "sox").
# The output is repeatable (-R: no random dither), so re-running it leaves the files unchanged.
#
# equip: a short rising two-note chime (D6 then A6), each note a sine with a quiet octave above
# it for brightness, a 3 ms attack so it does not click and a half-sine decay; mono, 48 kHz,
# 16-bit, peaking at -6 dBFS so it sits under music without clipping.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$here/resources/Sound"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

note() {  # note <name> <seconds> <hertz>
  local octave decay
  octave=$(awk -v f="$3" 'BEGIN { printf "%.2f", f * 2 }')
  decay=$(awk -v d="$2" 'BEGIN { printf "%.3f", d * 0.85 }')
  sox -R -n -r 48000 -c 1 -b 32 -e floating-point "$work/$1-base.wav" synth "$2" sine "$3"
  sox -R -n -r 48000 -c 1 -b 32 -e floating-point "$work/$1-octave.wav" synth "$2" sine "$octave"
  sox -R -m -v 0.7 "$work/$1-base.wav" -v 0.2 "$work/$1-octave.wav" "$work/$1.wav" fade h 0.003 "$2" "$decay"
}

note low 0.06 1174.66
note high 0.16 1760.00
sox -R "$work/low.wav" "$work/high.wav" -b 16 "$out/equip.wav" gain -n -6
sox --i "$out/equip.wav"
