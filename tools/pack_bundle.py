#!/usr/bin/env python3
"""Packs a folder of assets into an asset bundle (a zip file) the app loads while it runs.

    tools/pack_bundle.py SOURCE_FOLDER OUTPUT_FILE

Every file below SOURCE_FOLDER goes into the bundle under "assets/bundledassets/" with its path
relative to the folder, so the folder is laid out like the built-in resources:

    Prefabs/Cube.template.json      a scene-object template
    Sprites/ui/compass.png          a sprite (with an optional compass.sprite.json for slicing)
    Sprites/ui/sheet.spriteatlas    a sprite atlas: JSON naming a PNG next to it and the
                                    rectangles cut from it (see qz/assets/SpriteAtlas.h)
    Sound/equip.wav                 an audio clip (.wav, .flac or .ogg)

Before anything is written the assets are checked: templates and atlases must be JSON objects,
an atlas's picture must be a PNG in the bundle and every rectangle must lie inside it. Any fault
is reported and nothing is written. Entries are stored in path order with a fixed date, so the
same folder always packs into the same bytes. The output is written beside its final name and
moved into place, so a reader never sees half a bundle.
"""

import json
import os
import struct
import sys
import zipfile

ASSET_FOLDER = "assets/bundledassets/"
TEMPLATE_ENDING = ".template.json"
ATLAS_ENDING = ".spriteatlas"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
FIXED_DATE = (2020, 1, 1, 0, 0, 0)


def png_size(data):
    """Width and height from a PNG's header, or None when the bytes are not a PNG."""
    if len(data) < 24 or data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def stays_inside(relative):
    parts = relative.split("/")
    return bool(relative) and not relative.startswith("/") and all(p not in ("", ".", "..") for p in parts)


def check_atlas(name, text, files):
    faults = []
    try:
        atlas = json.loads(text)
    except ValueError as error:
        return ["%s: not valid JSON (%s)" % (name, error)]
    if not isinstance(atlas, dict) or not isinstance(atlas.get("sprites"), list):
        return ["%s: an atlas is a JSON object with a \"sprites\" array" % name]
    picture = atlas.get("texture")
    if not isinstance(picture, str) or not stays_inside(picture):
        return ["%s: \"texture\" must name a picture inside the atlas's folder" % name]
    folder = os.path.dirname(name)
    picture_path = picture if not folder else folder + "/" + picture
    if picture_path not in files:
        return ["%s: its picture %s is not in the folder" % (name, picture_path)]
    size = png_size(files[picture_path])
    if size is None:
        return ["%s: its picture %s is not a PNG" % (name, picture_path)]
    width, height = size
    for position, sprite in enumerate(atlas["sprites"], start=1):
        rect = sprite.get("rect") if isinstance(sprite, dict) else None
        if (not isinstance(rect, list) or len(rect) != 4
                or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in rect)):
            faults.append("%s: sprite %d has no \"rect\" [x, y, width, height]" % (name, position))
            continue
        x, y, w, h = rect
        if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
            faults.append("%s: sprite %d's rect %s is not inside the %d x %d picture"
                          % (name, position, rect, width, height))
    return faults


def collect(source):
    files = {}
    for folder, subfolders, names in os.walk(source):
        subfolders.sort()
        for file_name in sorted(names):
            full = os.path.join(folder, file_name)
            relative = os.path.relpath(full, source).replace(os.sep, "/")
            with open(full, "rb") as handle:
                files[relative] = handle.read()
    return files


def check(files):
    faults = []
    for name, data in sorted(files.items()):
        if name.endswith(TEMPLATE_ENDING) or name.endswith(".sprite.json"):
            try:
                if not isinstance(json.loads(data.decode("utf-8")), dict):
                    faults.append("%s: not a JSON object" % name)
            except (ValueError, UnicodeDecodeError) as error:
                faults.append("%s: not valid JSON (%s)" % (name, error))
        elif name.endswith(ATLAS_ENDING):
            try:
                faults.extend(check_atlas(name, data.decode("utf-8"), files))
            except UnicodeDecodeError as error:
                faults.append("%s: not UTF-8 text (%s)" % (name, error))
        elif name.endswith(".png") and png_size(data) is None:
            faults.append("%s: not a PNG" % name)
    return faults


def write(files, output):
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED) as bundle:
        for name in sorted(files):
            entry = zipfile.ZipInfo(ASSET_FOLDER + name, date_time=FIXED_DATE)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            bundle.writestr(entry, files[name])
    os.replace(partial, output)


def main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: pack_bundle.py SOURCE_FOLDER OUTPUT_FILE\n")
        return 2
    source, output = arguments
    if not os.path.isdir(source):
        sys.stderr.write("pack_bundle: %s is not a folder\n" % source)
        return 1
    files = collect(source)
    if not files:
        sys.stderr.write("pack_bundle: %s holds no files\n" % source)
        return 1
    faults = check(files)
    if faults:
        for fault in faults:
            sys.stderr.write("pack_bundle: %s\n" % fault)
        return 1
    out_folder = os.path.dirname(os.path.abspath(output))
    os.makedirs(out_folder, exist_ok=True)
    write(files, output)
    print("pack_bundle: %d assets into %s" % (len(files), output))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
