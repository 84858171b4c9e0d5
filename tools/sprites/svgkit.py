"""Building blocks of the app's artwork: the palette, text, panels, buttons and the icon glyphs.

Every sprite is made from these, so the whole set shares one look (see resources/Sprites/STYLE.md).
Glyphs are drawn in a 96 x 96 box with an 8-unit round stroke and scaled into place.
"""
from xml.sax.saxutils import escape

import fontmetrics

# Palette.
INK = "#101722"          # panels, discs and banners (always translucent over the camera)
WHITE = "#FFFFFF"        # glyphs and text
MUTED = "#C5CFDB"        # secondary text
AMBER = "#FFB020"        # the accent: switched on, in progress, starred, the main action
RED = "#F0443A"          # recording and deleting
BLUE = "#3D8BFD"         # the user's own position
PAPER = "#F5F7FA"        # the licence text panel
PAPER_INK = "#1B2433"    # text on paper
NIGHT = "#0B1422"        # splash background, top
DEEP = "#17384F"         # splash background, bottom

DISC_ALPHA = 0.62        # round button discs
PANEL_ALPHA = 0.82       # banners, cards, boxes
STROKE = 8               # glyph stroke at native size
FONT = "DejaVu Sans"

_ids = [0]


def new_id(prefix):
    _ids[0] += 1
    return "%s%d" % (prefix, _ids[0])


def document(width, height, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<defs>%s</defs>\n%s\n</svg>\n') % (width, height, width, height, defs, body)


def shadow_filter(fid, blur=4, dy=2, opacity=0.55):
    """A soft dark halo that keeps white art readable on a bright camera image."""
    return ('<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="%g"/>'
            '<feOffset dy="%g" result="b"/>'
            '<feComponentTransfer><feFuncA type="linear" slope="%g"/></feComponentTransfer>'
            '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
            ) % (fid, blur, dy, opacity)


def text(x, y, s, size, weight="normal", color=WHITE, anchor="middle", opacity=1.0, extra=""):
    """One line; y is the baseline."""
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" '
            'text-anchor="%s" opacity="%g"%s>%s</text>') % (
        x, y, FONT, size, weight, color, anchor, opacity, extra, escape(s))


def fit_size(s, size, max_width, weight="normal", smallest=10):
    """The largest size not above `size` at which the line fits `max_width`."""
    while size > smallest and fontmetrics.text_width(s, size, weight) > max_width:
        size -= 1
    return size


def paragraph(x, y, s, size, max_width, weight="normal", color=WHITE, anchor="middle",
              line_height=1.3):
    """Wrapped text starting with its first baseline at y; returns (markup, bottom y)."""
    lines = fontmetrics.wrap(s, size, max_width, weight)
    out = []
    for i, line in enumerate(lines):
        out.append(text(x, y + i * size * line_height, line, size, weight, color, anchor))
    return "".join(out), y + (len(lines) - 1) * size * line_height


def rounded_rect(x, y, w, h, r, fill, opacity=1.0, stroke=None, stroke_width=0):
    s = ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" fill-opacity="%g"'
         % (x, y, w, h, r, fill, opacity))
    if stroke:
        s += ' stroke="%s" stroke-width="%g"' % (stroke, stroke_width)
    return s + "/>"


def place(glyph_markup, cx, cy, size, color=WHITE, stroke=STROKE, filt=None):
    """A glyph (96-unit box) centred at (cx, cy), `size` pixels wide, with a stroke of `stroke`
    pixels whatever its scale."""
    k = size / 96.0
    f = ' filter="url(#%s)"' % filt if filt else ""
    return ('<g%s><g transform="translate(%g %g) scale(%g)" fill="none" stroke="%s" '
            'stroke-width="%g" stroke-linecap="round" stroke-linejoin="round" color="%s">%s</g></g>'
            ) % (f, cx - size / 2, cy - size / 2, k, color, stroke / k, color, glyph_markup)


# Glyphs, 96 x 96. "currentColor" is the glyph colour; fills use it for solid parts.

def _star_points(cx, cy, outer, inner):
    import math
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        pts.append("%.2f,%.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return " ".join(pts)


def _slashed(markup):
    """The glyph with a diagonal bar through it, a clear gap cut on each side of the bar."""
    mid = new_id("m")
    return ('<mask id="%s" maskUnits="userSpaceOnUse" x="-20" y="-20" width="136" height="136">'
            '<rect x="-20" y="-20" width="136" height="136" fill="#fff" stroke="none"/>'
            '<line x1="12" y1="10" x2="86" y2="88" stroke="#000" stroke-width="17"/></mask>'
            '<g mask="url(#%s)">%s</g><line x1="14" y1="12" x2="84" y2="86"/>') % (mid, mid, markup)


GLYPHS = {
    "camera": '<path d="M16 32 H30 L37 21 H59 L66 32 H80 Q88 32 88 40 V74 Q88 82 80 82 H16 Q8 82 8 74 V40 Q8 32 16 32 Z"/>'
              '<circle cx="48" cy="56" r="14"/>',
    "video": '<rect x="6" y="26" width="60" height="46" rx="9"/><path d="M66 44 L90 30 V68 L66 54 Z"/>',
    "flip": '<path d="M16 32 H30 L37 21 H59 L66 32 H80 Q88 32 88 40 V74 Q88 82 80 82 H16 Q8 82 8 74 V40 Q8 32 16 32 Z"/>'
            '<path d="M33 52 A16 16 0 0 1 61 47" stroke-width="6"/><path d="M62 38 L62 48 L52 48" stroke-width="6"/>'
            '<path d="M63 61 A16 16 0 0 1 35 66" stroke-width="6"/><path d="M34 75 L34 65 L44 65" stroke-width="6"/>',
    "bolt": '<path d="M56 6 L18 54 H44 L38 90 L78 38 H52 Z" fill="currentColor" stroke-width="4"/>',
    "torch": '<path d="M20 30 H76 L65 50 H31 Z"/><path d="M33 50 H63 V87 Q63 93 57 93 H39 Q33 93 33 87 Z"/>'
             '<line x1="48" y1="62" x2="48" y2="73"/>',
    "rays": '<line x1="48" y1="4" x2="48" y2="17"/><line x1="18" y1="8" x2="25" y2="19"/>'
            '<line x1="78" y1="8" x2="71" y2="19"/>',
    "map": '<path d="M8 22 L34 12 L62 24 L88 14 V74 L62 84 L34 72 L8 82 Z"/>'
           '<line x1="34" y1="12" x2="34" y2="72"/><line x1="62" y1="24" x2="62" y2="84"/>',
    "eye": '<path d="M4 48 C18 22 78 22 92 48 C78 74 18 74 4 48 Z"/><circle cx="48" cy="48" r="13" fill="currentColor"/>',
    "star": '<polygon points="%s"/>' % _star_points(48, 51, 44, 19),
    "star_fill": '<polygon points="%s" fill="currentColor"/>' % _star_points(48, 51, 44, 19),
    "trash": '<line x1="12" y1="24" x2="84" y2="24"/><path d="M36 24 V13 H60 V24"/>'
             '<path d="M21 24 L27 88 H69 L75 24"/><line x1="40" y1="38" x2="41" y2="74"/>'
             '<line x1="56" y1="38" x2="55" y2="74"/>',
    "download": '<line x1="48" y1="8" x2="48" y2="60"/><path d="M26 40 L48 62 L70 40"/>'
                '<path d="M12 62 V84 H84 V62"/>',
    "close": '<line x1="20" y1="20" x2="76" y2="76"/><line x1="76" y1="20" x2="20" y2="76"/>',
    "check": '<path d="M14 50 L38 74 L84 24"/>',
    "pin": '<path d="M48 92 C48 92 15 60 15 38 A33 33 0 0 1 81 38 C81 60 48 92 48 92 Z"/>'
           '<circle cx="48" cy="38" r="11"/>',
    "plus": '<line x1="48" y1="12" x2="48" y2="84"/><line x1="12" y1="48" x2="84" y2="48"/>',
    "compass": '<circle cx="48" cy="48" r="41"/><path d="M48 16 L59 48 H37 Z" fill="%s" stroke="%s" stroke-width="4"/>'
               '<path d="M48 80 L59 48 H37 Z" stroke-width="4"/>' % (AMBER, AMBER),
    "move": '<line x1="48" y1="8" x2="48" y2="88"/><line x1="8" y1="48" x2="88" y2="48"/>'
            '<path d="M36 20 L48 8 L60 20"/><path d="M36 76 L48 88 L60 76"/>'
            '<path d="M20 36 L8 48 L20 60"/><path d="M76 36 L88 48 L76 60"/>',
    "rotate": '<path d="M80 52 A32 32 0 1 1 66 22"/><path d="M52 14 L67 21 L61 36"/>',
    "picture": '<rect x="8" y="16" width="80" height="64" rx="8"/>'
               '<path d="M8 68 L34 44 L54 62 L66 52 L88 70"/><circle cx="66" cy="34" r="7"/>',
    "create": '<rect x="6" y="14" width="70" height="58" rx="8"/><path d="M6 62 L28 42 L46 58 L56 50 L76 64"/>'
              '<circle cx="72" cy="70" r="20" fill="%s" stroke="%s"/><line x1="72" y1="60" x2="72" y2="80" stroke="%s" stroke-width="6"/>'
              '<line x1="62" y1="70" x2="82" y2="70" stroke="%s" stroke-width="6"/>' % (AMBER, AMBER, INK, INK),
    "stopwatch": '<circle cx="48" cy="56" r="34"/><line x1="48" y1="8" x2="48" y2="22"/>'
                 '<line x1="38" y1="8" x2="58" y2="8"/><path d="M48 56 V36"/><line x1="78" y1="24" x2="84" y2="18"/>',
    "location": '<path d="M48 92 C48 92 15 60 15 38 A33 33 0 0 1 81 38 C81 60 48 92 48 92 Z"/>'
                '<circle cx="48" cy="38" r="11" fill="currentColor"/>',
    "warning": '<path d="M48 10 L90 84 H6 Z"/><line x1="48" y1="38" x2="48" y2="60"/>'
               '<circle cx="48" cy="72" r="2" fill="currentColor"/>',
    "storage": '<rect x="18" y="8" width="60" height="80" rx="8"/><line x1="32" y1="8" x2="32" y2="24"/>'
               '<line x1="44" y1="8" x2="44" y2="24"/><line x1="56" y1="8" x2="56" y2="24"/>'
               '<line x1="30" y1="62" x2="66" y2="62"/>',
    "share": '<path d="M48 8 V62"/><path d="M28 28 L48 8 L68 28"/><path d="M20 46 V86 H76 V46"/>',
}
GLYPHS["bolt_off"] = _slashed(GLYPHS["bolt"])
# The torch is tall and narrow: drawn a little smaller so the bar crosses it without chopping it up.
GLYPHS["torch_off"] = _slashed('<g transform="translate(48 52) scale(0.82) translate(-48 -52)">%s</g>' % GLYPHS["torch"])
GLYPHS["eye_off"] = _slashed(GLYPHS["eye"])
GLYPHS["location_off"] = _slashed(GLYPHS["location"])
GLYPHS["torch_on"] = GLYPHS["torch"] + GLYPHS["rays"]


def glyph(name):
    return GLYPHS[name]
