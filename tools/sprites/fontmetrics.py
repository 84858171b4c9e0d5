"""Advance widths of a TrueType font, read straight from its tables (standard library only).

The sprite generator lays text out itself (centring, wrapping, shrinking to fit), so it needs the
same advances the rasteriser will use. Kerning is left out: it moves a line by a few pixels at most.
"""
import struct

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_FILES = {"normal": FONT_DIR + "DejaVuSans.ttf", "bold": FONT_DIR + "DejaVuSans-Bold.ttf"}


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            self._data = f.read()
        self._tables = self._read_directory()
        self.units_per_em = struct.unpack(">H", self._table("head")[18:20])[0]
        num_metrics = struct.unpack(">H", self._table("hhea")[34:36])[0]
        hmtx = self._table("hmtx")
        self._advances = [struct.unpack(">H", hmtx[i * 4:i * 4 + 2])[0] for i in range(num_metrics)]
        self._cmap = self._read_cmap()

    def _read_directory(self):
        num_tables = struct.unpack(">H", self._data[4:6])[0]
        tables = {}
        for i in range(num_tables):
            entry = self._data[12 + 16 * i:28 + 16 * i]
            tag = entry[0:4].decode("latin-1")
            offset, length = struct.unpack(">II", entry[8:16])
            tables[tag] = (offset, length)
        return tables

    def _table(self, tag):
        offset, length = self._tables[tag]
        return self._data[offset:offset + length]

    def _read_cmap(self):
        cmap = self._table("cmap")
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if platform == 3 and encoding == 1 and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
                return self._read_format4(cmap[offset:])
        raise ValueError("font has no Unicode BMP character map")

    @staticmethod
    def _read_format4(sub):
        seg_count = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % seg_count, sub[14:14 + 2 * seg_count])
        base = 16 + 2 * seg_count
        starts = struct.unpack(">%dH" % seg_count, sub[base:base + 2 * seg_count])
        deltas = struct.unpack(">%dh" % seg_count, sub[base + 2 * seg_count:base + 4 * seg_count])
        range_base = base + 4 * seg_count
        ranges = struct.unpack(">%dH" % seg_count, sub[range_base:range_base + 2 * seg_count])
        mapping = {}
        for seg in range(seg_count):
            for code in range(starts[seg], ends[seg] + 1):
                if code == 0xFFFF:
                    continue
                if ranges[seg] == 0:
                    glyph = (code + deltas[seg]) & 0xFFFF
                else:
                    at = range_base + 2 * seg + ranges[seg] + 2 * (code - starts[seg])
                    glyph = struct.unpack(">H", sub[at:at + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[seg]) & 0xFFFF
                mapping[code] = glyph
        return mapping

    def width(self, text, size):
        total = 0
        for ch in text:
            glyph = self._cmap.get(ord(ch), 0)
            total += self._advances[min(glyph, len(self._advances) - 1)]
        return total * size / self.units_per_em


_fonts = {}


def font(weight="normal"):
    if weight not in _fonts:
        _fonts[weight] = Font(FONT_FILES[weight])
    return _fonts[weight]


def text_width(text, size, weight="normal"):
    return font(weight).width(text, size)


def wrap(text, size, max_width, weight="normal"):
    """Greedy word wrap; explicit newlines start a new line."""
    lines = []
    for paragraph in text.split("\n"):
        line = ""
        for word in paragraph.split(" "):
            candidate = word if not line else line + " " + word
            if line and text_width(candidate, size, weight) > max_width:
                lines.append(line)
                line = word
            else:
                line = candidate
        lines.append(line)
    return lines
