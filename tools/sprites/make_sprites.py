#!/usr/bin/env python3
"""Writes every sprite source of the app: resources/Sprites/<folder>/<name>.svg (and, for the
nine-sliced ones, <name>.sprite.json). The build rasterises the SVGs (cmake/Sprites.cmake).

Run from anywhere: python3 tools/sprites/make_sprites.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svgkit import (AMBER, BLUE, DEEP, DISC_ALPHA, INK, MUTED, NIGHT, PANEL_ALPHA, PAPER, RED, WHITE,
                    document, fit_size, glyph, new_id, paragraph, place, rounded_rect, shadow_filter,
                    text)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "resources", "Sprites")

written = []


def write(folder, name, svg, border=None):
    path = os.path.join(OUT, folder, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(svg)
    side = os.path.join(OUT, folder, name + ".sprite.json")
    if border:
        with open(side, "w") as f:
            json.dump({"border": border}, f)
            f.write("\n")
    elif os.path.exists(side):
        os.remove(side)
    written.append((folder, name))


# ---------------------------------------------------------------- round HUD buttons (160 x 160)

BUTTON = 160


def round_button(glyph_name, color=WHITE, disc=INK, disc_alpha=DISC_ALPHA, size=BUTTON, glyph_size=84):
    c = size / 2
    body = (rounded_rect(4, 4, size - 8, size - 8, (size - 8) / 2, disc, disc_alpha,
                         stroke=WHITE if disc == INK else disc, stroke_width=3)
            .replace("/>", ' stroke-opacity="%g"/>' % (0.28 if disc == INK else 1.0)))
    body += place(glyph(glyph_name), c, c, glyph_size, color)
    return document(size, size, body)


def active_button(glyph_name):
    """An operation in progress: the amber disc with a dark glyph."""
    return round_button(glyph_name, color=INK, disc=AMBER, disc_alpha=1.0)


# ---------------------------------------------------------------- shutter family (200 x 200)

SHUTTER = 200


def shutter(inner="", ring=True):
    fid = new_id("s")
    body = ""
    if ring:
        body += '<circle cx="100" cy="100" r="91" fill="none" stroke="%s" stroke-width="10" filter="url(#%s)"/>' % (WHITE, fid)
    body += inner
    return document(SHUTTER, SHUTTER, body, shadow_filter(fid, blur=3, dy=1, opacity=0.45))


WHITE_DISC = '<circle cx="100" cy="100" r="76" fill="%s"/>' % WHITE
RED_DISC = '<circle cx="100" cy="100" r="76" fill="%s"/>' % RED
RED_SQUARE = rounded_rect(62, 62, 76, 76, 14, RED)


# ---------------------------------------------------------------- text pills (520 x 140)

def pill(label, primary, width=600, height=140):
    r = height / 2
    if primary:
        body = rounded_rect(4, 4, width - 8, height - 8, r - 4, AMBER)
        color = INK
    else:
        body = rounded_rect(5, 5, width - 10, height - 10, r - 5, INK, 0.35, stroke=WHITE, stroke_width=5)
        color = WHITE
    size = fit_size(label, 42, width - 80, "bold")
    body += text(width / 2, height / 2 + size * 0.36, label, size, "bold", color)
    return document(width, height, body)


def link_button(label, width=600, height=100):
    size = fit_size(label, 38, width - 40)
    from fontmetrics import text_width
    w = text_width(label, size)
    y = height / 2 + size * 0.36
    body = rounded_rect(0, 0, width, height, 20, INK, 0.001)  # the whole area answers taps
    body += text(width / 2, y, label, size, "normal", WHITE)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="3"/>' % (
        (width - w) / 2, y + 8, (width + w) / 2, y + 8, WHITE)
    return document(width, height, body)


# ---------------------------------------------------------------- notice banners (900 x 150)

BANNER_W, BANNER_H = 900, 150


def banner(glyph_name, title, sub=None, icon_color=INK, icon_disc=AMBER):
    body = rounded_rect(0, 0, BANNER_W, BANNER_H, 40, INK, PANEL_ALPHA)
    body += '<circle cx="86" cy="75" r="48" fill="%s"/>' % icon_disc
    body += place(glyph(glyph_name), 86, 75, 56, icon_color, stroke=6)
    left, right = 162, BANNER_W - 44
    if sub:
        ts = fit_size(title, 44, right - left, "bold")
        ss = fit_size(sub, 30, right - left)
        body += text(left, 68, title, ts, "bold", WHITE, "start")
        body += text(left, 110, sub, ss, "normal", MUTED, "start")
    else:
        ts = fit_size(title, 48, right - left, "bold")
        body += text(left, 75 + ts * 0.36, title, ts, "bold", WHITE, "start")
    return document(BANNER_W, BANNER_H, body)


def caption(words, width=860, height=170):
    """The big mode caption shown briefly over the camera on each mode change."""
    fid = new_id("c")
    size = fit_size(words, 84, width - 40, "bold")
    body = '<g filter="url(#%s)">%s' % (fid, text(width / 2, 112, words, size, "bold", WHITE))
    body += rounded_rect(width / 2 - 60, 138, 120, 10, 5, AMBER) + "</g>"
    return document(width, height, body, shadow_filter(fid, blur=6, dy=3, opacity=0.7))


def text_box(glyph_name, title, message, width=900, accent=AMBER, glyph_color=INK):
    """A sentence-long notice: icon, title and a wrapped explanation on the banner's panel."""
    left = 184
    para, bottom = paragraph(left, 156, message, 34, width - left - 44, color=MUTED, anchor="start")
    height = int(bottom + 56)
    body = rounded_rect(0, 0, width, height, 40, INK, PANEL_ALPHA)
    body += '<circle cx="98" cy="98" r="54" fill="%s"/>' % accent
    body += place(glyph(glyph_name), 98, 98, 62, glyph_color, stroke=6)
    body += text(left, 100, title, fit_size(title, 46, width - left - 40, "bold"), "bold", WHITE, "start")
    return document(width, height, body + para)


# ---------------------------------------------------------------- tutorial overlays

def phone(x, y, w, h, content=""):
    return (rounded_rect(x, y, w, h, 26, INK, 0.6, stroke=WHITE, stroke_width=8)
            + '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="8" stroke-linecap="round"/>'
            % (x + w / 2 - 20, y + 22, x + w / 2 + 20, y + 22, WHITE) + content)


def photo_frame(cx, cy, w, h, rotate=0, outline=None):
    """A pinned photo as it hangs in the AR view: a white frame around a little landscape."""
    gid = new_id("g")
    grad = ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7FB7E6"/>'
            '<stop offset="1" stop-color="#E8C27A"/></linearGradient>') % gid
    x, y = -w / 2, -h / 2
    inner = (rounded_rect(x, y, w, h, 8, WHITE)
             + '<rect x="%g" y="%g" width="%g" height="%g" fill="url(#%s)"/>' % (x + 10, y + 10, w - 20, h - 20, gid)
             + '<path d="M%g %g L%g %g L%g %g L%g %g L%g %g Z" fill="#2E6B5A"/>' % (
                 x + 10, y + h - 10, x + 10, y + h * 0.62, x + w * 0.38, y + h * 0.4,
                 x + w * 0.62, y + h * 0.6, x + w - 10, y + h - 10))
    if outline:
        inner += rounded_rect(x - 12, y - 12, w + 24, h + 24, 16, "none", stroke=outline, stroke_width=8)
    return grad, '<g transform="translate(%g %g) rotate(%g)">%s</g>' % (cx, cy, rotate, inner)


def chevron(cx, cy, size, direction, color=WHITE):
    d = {"left": (1, 0), "right": (-1, 0), "up": (0, 1), "down": (0, -1)}[direction]
    s = size / 2
    if d[1] == 0:
        pts = (cx + d[0] * s / 2, cy - s, cx - d[0] * s / 2, cy, cx + d[0] * s / 2, cy + s)
    else:
        pts = (cx - s, cy + d[1] * s / 2, cx, cy - d[1] * s / 2, cx + s, cy + d[1] * s / 2)
    return ('<path d="M%g %g L%g %g L%g %g" fill="none" stroke="%s" stroke-width="8" '
            'stroke-linecap="round" stroke-linejoin="round"/>') % (pts + (color,))


def illustration(kind):
    """Art for a 360 x 280 box at the origin; returns (defs, markup)."""
    defs, art = "", ""
    if kind == "capturecreate":
        art += phone(30, 40, 130, 230, place(glyph("camera"), 95, 160, 70))
        d, f = photo_frame(260, 130, 150, 110, rotate=-6)
        defs += d
        art += f + place(glyph("location"), 260, 52, 60, AMBER)
        art += '<path d="M170 170 Q200 190 205 175" fill="none" stroke="%s" stroke-width="6" stroke-dasharray="4 12" stroke-linecap="round"/>' % WHITE
    elif kind == "addphoto":
        art += place(glyph("picture"), 110, 140, 170)
        art += '<circle cx="180" cy="200" r="40" fill="%s"/>' % AMBER + place(glyph("plus"), 180, 200, 44, INK, stroke=8)
        art += '<path d="M225 140 H300" fill="none" stroke="%s" stroke-width="8" stroke-linecap="round"/>' % WHITE
        art += chevron(300, 140, 36, "right") + place(glyph("pin"), 325, 140, 60, AMBER)
    elif kind == "cameramode":
        art += place(glyph("video"), 130, 140, 190)
        art += '<circle cx="290" cy="90" r="22" fill="%s"/>' % RED
        art += text(290, 150, "REC", 34, "bold", WHITE)
        art += place(glyph("camera"), 290, 210, 70)
    elif kind == "mapmode":
        art += place(glyph("map"), 180, 160, 230)
        art += place(glyph("location"), 140, 100, 70, AMBER) + place(glyph("location"), 240, 130, 56, AMBER)
        art += '<circle cx="190" cy="200" r="14" fill="%s" stroke="%s" stroke-width="5"/>' % (BLUE, WHITE)
    elif kind == "AR_selection":
        d, f = photo_frame(160, 130, 190, 140, rotate=-4, outline=AMBER)
        defs += d
        art += f
        art += '<circle cx="250" cy="200" r="26" fill="%s" fill-opacity="0.85"/>' % WHITE
        art += '<circle cx="250" cy="200" r="44" fill="none" stroke="%s" stroke-width="6" stroke-opacity="0.8"/>' % WHITE
        art += '<circle cx="250" cy="200" r="62" fill="none" stroke="%s" stroke-width="4" stroke-opacity="0.4"/>' % WHITE
    elif kind == "timeline":
        for cx, s, op in ((60, 0.6, 0.5), (300, 0.6, 0.5), (180, 1.0, 1.0)):
            d, f = photo_frame(cx, 140, 150 * s, 190 * s)
            defs += d
            art += '<g opacity="%g">%s</g>' % (op, f)
        art += chevron(20, 140, 40, "left") + chevron(340, 140, 40, "right")
    elif kind == "changedate":
        for cx, label in ((58, "12"), (180, "MAY"), (302, "2024")):
            art += rounded_rect(cx - 54, 60, 108, 160, 18, INK, 0.6, stroke=WHITE, stroke_width=4)
            art += text(cx, 152, label, fit_size(label, 40, 92, "bold"), "bold", WHITE)
            art += chevron(cx, 36, 40, "up", AMBER) + chevron(cx, 246, 40, "down", AMBER)
    return defs, art


TUTORIALS = {
    "capturecreate": ("Create mode",
                      "Take a photo with the big button, then pin it. It stays in this spot, "
                      "ready for your next visit."),
    "addphoto": ("Add from your gallery",
                 "Pick a picture from your phone and place it in the room around you. "
                 "Swipe to go back to the camera."),
    "cameramode": ("Camera mode",
                   "Look around to find your pinned photos. Record a video or swipe to take "
                   "a screenshot of what you see."),
    "mapmode": ("Map mode",
                "Every photo you have pinned shows as a pin on the map. Tap a pin to open its photo."),
    "AR_selection": ("Photo selected",
                     "Tap it again to see it full screen. Use the compass to re-aim it, or move "
                     "all photos at once."),
    "timeline": ("Browse your photos",
                 "Swipe left or right to go through your photos. Star, save or delete them, or "
                 "find them on the map."),
    "changedate": ("Change the date",
                   "This picture came from your gallery. Drag the day, month and year up or "
                   "down to set when it was taken."),
}


def tutorial(kind, landscape):
    title, message = TUTORIALS[kind]
    w, h = (1920, 1080) if landscape else (1080, 1920)
    fid = new_id("t")
    defs, art = illustration(kind)
    defs += shadow_filter(fid, blur=10, dy=4, opacity=0.5)
    if landscape:
        card_w, text_w = 1180, 680
        para, bottom = paragraph(0, 0, message, 40, text_w, anchor="start")
        lines_h = bottom + 40
        card_h = max(420, 170 + lines_h + 110)
        x = (w - 380 - card_w) / 2 + 40
        y = (h - card_h) / 2
        body = rounded_rect(x, y, card_w, card_h, 48, INK, PANEL_ALPHA)
        body += '<g transform="translate(%g %g)">%s</g>' % (x + 40, y + (card_h - 280) / 2, art)
        tx = x + 440
        body += text(tx, y + 120, title, fit_size(title, 60, text_w, "bold"), "bold", WHITE, "start")
        body += '<g transform="translate(%g %g)">%s</g>' % (tx, y + 190, para)
        body += text(tx, y + card_h - 52, "Tap anywhere to continue", 32, "bold", AMBER, "start")
    else:
        card_w, text_w = 940, 820
        para, bottom = paragraph(0, 0, message, 42, text_w)
        card_h = 60 + 280 + 50 + 70 + bottom + 60 + 80
        x = (w - card_w) / 2
        y = 1010 - card_h / 2
        body = rounded_rect(x, y, card_w, card_h, 48, INK, PANEL_ALPHA)
        body += '<g transform="translate(%g %g)">%s</g>' % (w / 2 - 180, y + 50, art)
        ty = y + 60 + 280 + 60
        body += text(w / 2, ty, title, fit_size(title, 62, text_w, "bold"), "bold", WHITE)
        body += '<g transform="translate(%g %g)">%s</g>' % (w / 2, ty + 72, para)
        body += text(w / 2, y + card_h - 56, "Tap anywhere to continue", 34, "bold", AMBER)
    return document(w, h, '<g filter="url(#%s)">%s</g>' % (fid, body), defs)


# ---------------------------------------------------------------- splash backgrounds

def splash(landscape):
    w, h = (1920, 1080) if landscape else (1080, 1920)
    bg, glow = new_id("bg"), new_id("gl")
    defs = ('<linearGradient id="%s" x1="0" y1="0" x2="0.35" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            '<radialGradient id="%s" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" stop-opacity="0.28"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>') % (bg, NIGHT, DEEP, glow, AMBER, AMBER)
    body = '<rect width="%d" height="%d" fill="url(#%s)"/>' % (w, h, bg)
    # A floor grid in perspective: the AR space the photos hang in.
    horizon = h * (0.74 if not landscape else 0.72)
    cx = w / 2
    grid = ""
    for i in range(-12, 13):
        grid += '<line x1="%g" y1="%g" x2="%g" y2="%g"/>' % (cx + i * 14, horizon, cx + i * w * 0.22, h + 40)
    y, step = horizon, 10.0
    while y < h + 40:
        grid += '<line x1="0" y1="%g" x2="%d" y2="%g"/>' % (y, w, y)
        step *= 1.35
        y += step
    body += '<g stroke="%s" stroke-opacity="0.10" stroke-width="2">%s</g>' % (WHITE, grid)
    body += '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="url(#%s)"/>' % (cx, horizon, w * 0.55, h * 0.16, glow)
    # Photos pinned in the space, kept clear of the middle band where the loader turns.
    if landscape:
        frames = ((230, 250, 240, 176, -8, 0.8), (1690, 230, 210, 156, 7, 0.7), (400, 860, 160, 118, 5, 0.5),
                  (1520, 870, 180, 132, -6, 0.55), (120, 600, 110, 82, 10, 0.35), (1810, 590, 100, 75, -10, 0.3))
    else:
        frames = ((260, 300, 270, 198, -8, 0.8), (820, 230, 210, 156, 7, 0.7), (640, 500, 120, 90, -4, 0.4),
                  (220, 1330, 200, 150, 6, 0.55), (850, 1420, 230, 172, -7, 0.65), (540, 1660, 140, 105, 3, 0.4))
    sid = new_id("sh")
    defs += shadow_filter(sid, blur=14, dy=10, opacity=0.6)
    for fx, fy, fw, fh, rot, op in frames:
        d, f = photo_frame(0, 0, fw, fh)
        defs += d
        pin = place(glyph("location"), 0, -fh / 2 - 10, fw * 0.2, AMBER)
        body += '<g transform="translate(%g %g)" opacity="%g" filter="url(#%s)"><g transform="rotate(%g)">%s</g>%s</g>' % (
            fx, fy, op, sid, rot, f, pin)
    return document(w, h, body, defs)


# ---------------------------------------------------------------- the catalogue

def make_ui():
    # Shutter family: the parts stack on one 200 x 200 canvas.
    write("ui", "button_capture", shutter(WHITE_DISC))
    write("ui", "button_take_photo", shutter(WHITE_DISC + place(glyph("camera"), 100, 100, 74, INK, stroke=7)))
    write("ui", "capture_plus", shutter(WHITE_DISC + place(glyph("picture"), 96, 102, 72, INK, stroke=7)
                                        + '<circle cx="136" cy="136" r="30" fill="%s" stroke="%s" stroke-width="5"/>' % (AMBER, WHITE)
                                        + place(glyph("plus"), 136, 136, 34, INK, stroke=7)))
    write("ui", "button_record_start", shutter(RED_DISC))
    write("ui", "button_record_stop", shutter(RED_SQUARE))
    write("ui", "camera_outerring", shutter(""))
    write("ui", "camera_circle", shutter(WHITE_DISC, ring=False))
    write("ui", "camera_square", shutter(RED_SQUARE, ring=False))

    # Round buttons: white glyph on the dark disc; a switch that is on turns its glyph amber.
    write("ui", "button_close_window", round_button("close"))
    write("ui", "button_delete_photo", round_button("trash"))
    write("ui", "button_save_photo", round_button("download"))
    write("ui", "button_favorite_off", round_button("star"))
    write("ui", "button_favorite_on", round_button("star_fill", AMBER))
    write("ui", "button_flash_off", round_button("bolt_off"))
    write("ui", "button_flash_on", round_button("bolt", AMBER))
    write("ui", "button_flip_camera", round_button("flip"))
    write("ui", "button_light_off", round_button("torch_off"))
    write("ui", "button_light_on", round_button("torch_on", AMBER))
    write("ui", "button_view_AR_on", round_button("eye"))
    write("ui", "button_view_AR_off", round_button("eye_off"))
    write("ui", "button_publish", round_button("pin", INK, disc=AMBER, disc_alpha=1.0))
    write("ui", "compass", round_button("compass"))
    GLYPHS_ACTIVE_COMPASS = ('<circle cx="48" cy="48" r="41"/><path d="M48 16 L59 48 H37 Z" fill="currentColor" stroke-width="4"/>'
                             '<path d="M48 80 L59 48 H37 Z" stroke-width="4"/>')
    import svgkit
    svgkit.GLYPHS["compass_active"] = GLYPHS_ACTIVE_COMPASS
    write("ui", "reorientation", active_button("compass_active"))
    write("ui", "world_button", round_button("move"))
    write("ui", "world_button_active", active_button("move"))
    write("ui", "plus_icon", round_button("plus", size=120, glyph_size=60))

    # Mode tabs: glyph over its name, no disc (they sit on the bottom bar, or upright in a column
    # along the right edge in landscape, centred 70 pixels in: the widest name stays within about
    # 100 pixels so that it clears the edge and the selection bar that runs along it).
    for name, g, label in (("button_camera_mode", "video", "Camera"), ("button_view_mode", "create", "Create"),
                           ("button_map_mode", "map", "Map")):
        fid = new_id("tab")
        body = '<g filter="url(#%s)">%s%s</g>' % (fid, place(glyph(g), 100, 62, 78, WHITE, stroke=7),
                                                  text(100, 140, label, 25, "bold", WHITE))
        write("ui", name, document(200, 160, body, shadow_filter(fid, blur=3, dy=1, opacity=0.6)))
    write("ui", "mode_selector_tab", document(220, 170, rounded_rect(4, 4, 212, 162, 40, WHITE, 0.16)
                                              + rounded_rect(70, 158, 80, 8, 4, AMBER)))

    # Text buttons of the intro and menus.
    write("ui", "button", document(480, 140, rounded_rect(4, 4, 472, 132, 66, AMBER)), border=[70, 70, 70, 70])
    write("ui", "button_accept", pill("Accept", True))
    write("ui", "button_continue", pill("Continue", True))
    write("ui", "button_decline", pill("Decline", False))
    write("ui", "button_closeapp", pill("Close app", False))
    write("ui", "button_viewagreement", pill("Back to agreement", False))
    write("ui", "button_privacypolicy", link_button("Privacy policy"))

    # Bars and backings.
    gid = new_id("ub")
    write("ui", "ui_bottom_bar", document(1080, 420, '<rect width="1080" height="420" fill="url(#%s)"/>' % gid,
                                          '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
                                          '<stop offset="0" stop-color="%s" stop-opacity="0"/>'
                                          '<stop offset="1" stop-color="%s" stop-opacity="0.7"/></linearGradient>' % (gid, INK, INK)))
    # The preview's info bar is opaque: it lies over the camera HUD, whose tab bar would show
    # through a translucent one.
    for name, w, h in (("bottom_bar", 1080, 310), ("bottom_bar_landscape", 1920, 177)):
        body = ('<path d="M0 40 Q0 0 40 0 H%d Q%d 0 %d 40 V%d H0 Z" fill="%s"/>'
                % (w - 40, w, w, h, INK))
        body += '<line x1="40" y1="1.5" x2="%d" y2="1.5" stroke="%s" stroke-opacity="0.25" stroke-width="3"/>' % (w - 40, WHITE)
        write("ui", name, document(w, h, body))
    write("ui", "timer_backing", document(300, 100, rounded_rect(0, 0, 300, 100, 50, INK, 0.65)), border=[50, 50, 50, 50])
    write("ui", "notification_background", document(240, 160, rounded_rect(0, 0, 240, 160, 40, INK, PANEL_ALPHA)),
          border=[48, 48, 48, 48])
    fid = new_id("f")
    write("ui", "fade_bg", document(108, 192, '<rect width="108" height="192" fill="url(#%s)"/>' % fid,
                                    '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
                                    '<stop offset="0" stop-color="%s" stop-opacity="0.6"/>'
                                    '<stop offset="1" stop-color="%s" stop-opacity="0.9"/></linearGradient>' % (fid, INK, INK)))

    # Dots and map pieces.
    write("ui", "red_dot", document(40, 40, '<circle cx="20" cy="20" r="16" fill="%s" stroke="%s" stroke-width="3" stroke-opacity="0.8"/>' % (RED, WHITE)))
    sid = new_id("bd")
    write("ui", "blue_dot", document(80, 80, '<circle cx="40" cy="40" r="26" fill="%s" stroke="%s" stroke-width="8" filter="url(#%s)"/>' % (BLUE, WHITE, sid),
                                     shadow_filter(sid, blur=3, dy=2, opacity=0.5)))
    write("ui", "blue_area", document(512, 512, '<circle cx="256" cy="256" r="250" fill="%s" fill-opacity="0.2" stroke="%s" stroke-opacity="0.55" stroke-width="6"/>' % (BLUE, BLUE)))
    pid = new_id("pn")
    pin = ('<path d="M70 174 C70 174 8 118 8 68 A62 62 0 0 1 132 68 C132 118 70 174 70 174 Z" fill="%s" stroke="%s" stroke-width="5" filter="url(#%s)"/>'
           '<circle cx="70" cy="68" r="48" fill="%s"/>') % (WHITE, INK, pid, "#D9E0E8")
    pin += place(glyph("picture"), 70, 68, 52, "#8795A6", stroke=6)
    write("ui", "pin", document(140, 180, pin, shadow_filter(pid, blur=3, dy=2, opacity=0.5)))
    write("ui", "pin_star", document(72, 72, '<circle cx="36" cy="36" r="32" fill="%s" stroke="%s" stroke-width="4"/>' % (WHITE, INK)
                                     + place(glyph("star_fill"), 36, 37, 46, AMBER, stroke=3)))
    lid = new_id("ln")
    for name, h in (("line_pin_portrait", 240), ("line_pin_landscape", 160)):
        body = ('<g filter="url(#%s)"><line x1="12" y1="6" x2="12" y2="%d" stroke="%s" stroke-width="10" stroke-linecap="round"/>'
                '<line x1="12" y1="6" x2="12" y2="%d" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                '<circle cx="12" cy="%d" r="9" fill="%s" stroke="%s" stroke-width="2"/></g>') % (
                    lid, h - 14, INK, h - 14, WHITE, h - 12, AMBER, INK)
        write("ui", name, document(24, h, body, shadow_filter(lid, blur=2, dy=1, opacity=0.6)))
    write("ui", "pips_portrait", document(24, 24, '<circle cx="12" cy="12" r="8" fill="%s" fill-opacity="0.85"/>' % WHITE))
    write("ui", "pips_landscape", document(24, 24, '<circle cx="12" cy="12" r="7" fill="%s" fill-opacity="0.85"/>' % WHITE))

    # Full-screen guides.
    body = ""
    for (x, y, dx, dy) in ((70, 70, 1, 1), (1010, 70, -1, 1), (70, 1850, 1, -1), (1010, 1850, -1, -1)):
        body += '<path d="M%g %g V%g H%g" fill="none" stroke="%s" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>' % (
            x, y + dy * 130, y, x + dx * 130, AMBER)
    body += rounded_rect(110, 200, 860, 200, 48, INK, PANEL_ALPHA)
    body += text(540, 278, "Moving all photos", 50, "bold", WHITE)
    body += text(540, 344, "Walk or turn, then tap to put them down", 34, "normal", MUTED)
    write("ui", "reposition_overlay", document(1080, 1920, body))

    # Recording notices.
    write("ui", "Ormaline15minuteVideoRule", text_box(
        "stopwatch", "15-minute limit",
        "A video can last at most 15 minutes. Your recording was saved. To keep filming, start a new one."))
    write("ui", "OrmalineInsufficientStorage", text_box(
        "storage", "Not enough storage",
        "There is not enough free space to record video. Free up space on your phone, then try again.",
        accent=RED, glyph_color=WHITE))

    write("ui", "splash_no_logo", splash(False))
    write("ui", "splash_landscape_no_logo", splash(True))


def make_notifications():
    n = "notifications"
    write(n, "notification_ARpinned", banner("pin", "Photo pinned"))
    write(n, "notification_AR_captured_but_hidden", banner("pin", "Photo pinned", "Your photos are hidden: tap the eye to show them"))
    write(n, "notification_ARimagedeleted", banner("trash", "Photo deleted", icon_disc=RED, icon_color=WHITE))
    write(n, "notification_ARimagepreview", banner("camera", "Photo taken", "Pin it here, save it or discard it"))
    write(n, "notification_ARimagesaved", banner("download", "Saved to your gallery"))
    write(n, "notification_flashon", banner("bolt", "Flash on"))
    write(n, "notification_flashoff", banner("bolt_off", "Flash off", icon_disc=WHITE))
    write(n, "notification_lightingon", banner("torch_on", "Light on", "The light turns on while you record"))
    write(n, "notification_lightingoff", banner("torch_off", "Light off", icon_disc=WHITE))
    write(n, "notification_GPSunavailable", banner("location_off", "GPS unavailable", "Turn on location to find photos pinned nearby",
                                                   icon_disc=RED, icon_color=WHITE))
    write(n, "notification_hidingall", banner("eye_off", "Hiding all photos", icon_disc=WHITE))
    write(n, "notification_showingall", banner("eye", "Showing all photos"))
    write(n, "notification_moveARimage", banner("rotate", "Re-aim the photo", "Move your phone, then tap to place it"))
    write(n, "notification_timer3sec", banner("stopwatch", "Timer 3 sec"))
    write(n, "notification_timer10sec", banner("stopwatch", "Timer 10 sec"))
    write(n, "notification_timeroff", banner("stopwatch", "Timer off", icon_disc=WHITE))
    write(n, "notification_pictureunreadable", banner("warning", "This picture can't be opened",
                                                      "Pick another one from your gallery",
                                                      icon_disc=RED, icon_color=WHITE))
    write(n, "notification_ARimagenotsaved", banner("warning", "Couldn't save to your gallery",
                                                    "It may be full, read-only or not allowed",
                                                    icon_disc=RED, icon_color=WHITE))
    write(n, "notification_nolocationsource", banner("location_off", "No location source",
                                                     "Start gpsd, or run with --location fixed:LAT,LON",
                                                     icon_disc=RED, icon_color=WHITE))
    write(n, "notification_dropapicture", banner("picture", "Drop a picture on the window",
                                                 "No file chooser here: drag one in from your files"))
    write(n, "notification_nomicrophone", banner("warning", "No microphone",
                                                 "This video is recorded without sound",
                                                 icon_disc=RED, icon_color=WHITE))
    # Videos are recorded only with the microphone allowed: refused, the record button starts nothing.
    write(n, "notification_micnotallowed", banner("warning", "Microphone not allowed",
                                                  "Videos need it: allow it in the settings",
                                                  icon_disc=RED, icon_color=WHITE))
    write(n, "notification_nocamera", banner("warning", "No camera",
                                             "Allow the camera for this page in the browser's settings",
                                             icon_disc=RED, icon_color=WHITE))
    write(n, "notification_openingpicture", banner("picture", "Opening your picture\u2026",
                                                   "A large picture takes a moment"))
    # The mode captions: big words over the camera rather than a banner.
    write(n, "notification_capturecreate", caption("Create mode"))
    write(n, "notification_cameramode", caption("Camera mode"))
    write(n, "notification_mapview", caption("Map mode"))


def make_tutorial():
    t = "tutorial"
    for kind in TUTORIALS:
        write(t, kind + "_portrait", tutorial(kind, False))
        write(t, kind + "_landscape", tutorial(kind, True))

    hid = new_id("lh")
    sub = "Please read it and accept it to start using Ormaline."
    write(t, "license_header", document(960, 220, '<g filter="url(#%s)">' % hid
                                        + text(480, 100, "License Agreement", 64, "bold", WHITE)
                                        + text(480, 164, sub, fit_size(sub, 34, 900), "normal", MUTED)
                                        + rounded_rect(420, 196, 120, 10, 5, AMBER) + "</g>",
                                        shadow_filter(hid, blur=5, dy=2, opacity=0.7)))
    write(t, "license_box", document(200, 200, rounded_rect(2, 2, 196, 196, 40, PAPER, 1.0, stroke="#D5DCE4", stroke_width=3)),
          border=[60, 60, 60, 60])
    gid = new_id("lb")
    write(t, "license_box_overlay", document(960, 200, '<path d="M0 0 H960 V160 Q960 200 920 200 H40 Q0 200 0 160 Z" fill="url(#%s)"/>' % gid,
                                             '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
                                             '<stop offset="0" stop-color="%s" stop-opacity="0"/>'
                                             '<stop offset="0.85" stop-color="%s" stop-opacity="1"/>'
                                             '<stop offset="1" stop-color="%s" stop-opacity="1"/></linearGradient>' % (gid, PAPER, PAPER, PAPER)))
    body = '<circle cx="480" cy="90" r="70" fill="%s"/>' % RED + place(glyph("close"), 480, 90, 64, WHITE, stroke=10)
    body += text(480, 240, "Agreement declined", 60, "bold", WHITE)
    para, _ = paragraph(480, 320, "Ormaline can only be used once you accept the license agreement. "
                                  "Read it again and accept it to continue, or close the app.", 38, 860, color=MUTED)
    did = new_id("td")
    write(t, "text_declined", document(960, 500, '<g filter="url(#%s)">%s</g>' % (did, body + para),
                                       shadow_filter(did, blur=5, dy=2, opacity=0.7)))


LOADER_FRAMES = 12


def make_loading():
    """The loading screen's spinner: an amber arc chasing round a faint ring, one frame per
    30 degrees (the screen plays 24 frames a second, so one turn takes half a second)."""
    import math
    for i in range(LOADER_FRAMES):
        a0 = math.radians(-90 + 360.0 * i / LOADER_FRAMES)
        a1 = a0 + math.radians(100)
        r, c = 84, 120
        arc = '<path d="M%.2f %.2f A%d %d 0 0 1 %.2f %.2f" fill="none" stroke="%s" stroke-width="18" stroke-linecap="round"/>' % (
            c + r * math.cos(a0), c + r * math.sin(a0), r, r, c + r * math.cos(a1), c + r * math.sin(a1), AMBER)
        ring = '<circle cx="%d" cy="%d" r="%d" fill="none" stroke="%s" stroke-opacity="0.2" stroke-width="18"/>' % (c, c, r, WHITE)
        write("loading", "loader_%02d" % i, document(240, 240, ring + arc))


def main():
    make_ui()
    make_loading()
    make_notifications()
    make_tutorial()
    counts = {}
    for folder, _ in written:
        counts[folder] = counts.get(folder, 0) + 1
    print("wrote", len(written), "sprites:", ", ".join("%s %d" % kv for kv in sorted(counts.items())))


if __name__ == "__main__":
    main()
