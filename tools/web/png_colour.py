#!/usr/bin/env python3
"""Checks that a screenshot (PNG, 8-bit RGB or RGBA) shows one colour at a few points.

Usage: png_colour.py FILE R G B [X,Y ...]   (default points: the centre and near each corner)
Standard library only, so the check needs nothing the web toolchain does not already bring."""
import struct
import sys
import zlib

TOLERANCE = 8  # per channel: the browser may dither or round the shader's output


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, width, height, channels = 8, b'', 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour_type, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise ValueError(f'{path}: only 8-bit RGB/RGBA, non-interlaced PNGs are read')
            channels = 3 if colour_type == 2 else 4
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main(argv):
    if len(argv) < 5:
        print(__doc__)
        return 2
    path, want = argv[1], tuple(int(v) for v in argv[2:5])
    width, height, channels, rows = read_png(path)
    points = [tuple(int(v) for v in p.split(',')) for p in argv[5:]] or [
        (width // 2, height // 2), (8, 8), (width - 9, 8), (8, height - 9), (width - 9, height - 9)]
    ok = True
    for x, y in points:
        got = tuple(rows[y][x * channels:x * channels + 3])
        if any(abs(g - w) > TOLERANCE for g, w in zip(got, want)):
            print(f'{path}: pixel ({x},{y}) is {got}, expected {want}')
            ok = False
    if ok:
        print(f'{path}: {len(points)} points are {want}')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
