#!/usr/bin/env python3
"""Contact sheets of the rasterised sprites, for looking at the whole set at once.

    python3 tools/sprites/contact_sheet.py OUT_DIR [--photo IMAGE] [--cell N]

Rasterises every resources/Sprites/**/*.svg with rsvg-convert into OUT_DIR/png, then writes one
sheet per folder and background (mid-grey, and a photo standing in for the camera image):
OUT_DIR/sheet_<folder>_<grey|photo>.png. The sheets are for review only; they are not shipped.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
from xml.sax.saxutils import escape

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCES = os.path.join(ROOT, "resources", "Sprites")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--photo", default=os.path.join(ROOT, "..", "shared", "media", "coffee.png"))
    parser.add_argument("--cell", type=int, default=300)
    parser.add_argument("--columns", type=int, default=6)
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    os.makedirs(os.path.join(out, "png"), exist_ok=True)
    photo = os.path.join(out, "photo" + os.path.splitext(args.photo)[1])
    shutil.copyfile(args.photo, photo)

    folders = {}
    for folder in sorted(os.listdir(SOURCES)):
        src_dir = os.path.join(SOURCES, folder)
        if not os.path.isdir(src_dir):
            continue
        os.makedirs(os.path.join(out, "png", folder), exist_ok=True)
        for name in sorted(os.listdir(src_dir), key=str.lower):
            if not name.endswith(".svg"):
                continue
            png = os.path.join(out, "png", folder, name[:-4] + ".png")
            subprocess.run(["rsvg-convert", "--format=png", "--output=" + png, os.path.join(src_dir, name)], check=True)
            folders.setdefault(folder, []).append((name[:-4], png))

    cell, cols, label_h = args.cell, args.columns, 40
    for folder, items in folders.items():
        rows = (len(items) + cols - 1) // cols
        w, h = cols * cell, rows * (cell + label_h)
        for background in ("grey", "photo"):
            parts = []
            for i, (name, png) in enumerate(items):
                x, y = (i % cols) * cell, (i // cols) * (cell + label_h)
                if background == "grey":
                    parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#808080"/>' % (x, y, cell, cell))
                else:
                    parts.append('<image x="%d" y="%d" width="%d" height="%d" preserveAspectRatio="xMidYMid slice" href="%s"/>'
                                 % (x, y, cell, cell, os.path.basename(photo)))
                pw, ph = png_size(png)
                k = min((cell - 16) / pw, (cell - 16) / ph, 1.0)
                dw, dh = pw * k, ph * k
                parts.append('<image x="%g" y="%g" width="%g" height="%g" href="%s"/>' % (
                    x + (cell - dw) / 2, y + (cell - dh) / 2, dw, dh, os.path.relpath(png, out)))
                parts.append('<text x="%g" y="%g" font-family="DejaVu Sans" font-size="15" text-anchor="middle" fill="#000">%s (%dx%d)</text>'
                             % (x + cell / 2, y + cell + 26, escape(name), pw, ph))
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" height="100%%" fill="#fff"/>%s</svg>'
                   % (w, h, "".join(parts)))
            sheet_svg = os.path.join(out, "sheet_%s_%s.svg" % (folder, background))
            with open(sheet_svg, "w") as f:
                f.write(svg)
            subprocess.run(["rsvg-convert", "--format=png", "--output=" + sheet_svg[:-4] + ".png", sheet_svg], check=True)
            print(sheet_svg[:-4] + ".png")


if __name__ == "__main__":
    sys.exit(main())
