#!/usr/bin/env python3
"""Fails when our own code includes a header of a higher layer, or of a sibling layer.

The layers and the folders they hold come from tools/layers.txt. Every *.h, *.cpp and *.inc under
a layer's folders is read; each `#include "..."` in it is resolved the way the build resolves it
(from the source root, else next to the including file) and must land in the file's own layer or
in a layer on a lower level. Includes that name no file of a layer (system or package headers
written with quotes) are not ours to judge. Exits 0 when every include is in order, 1 with one
line per offending include otherwise, 2 when the layer list cannot be read.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
FREE = "free"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class LayerListError(Exception):
    pass


class Layers:
    """The layer list: for every path, the layer and the level it belongs to."""

    def __init__(self, text, where):
        self.level_of = {}  # layer name -> level number, lowest first
        self.paths = []  # (path, layer name); folders end in "/"
        self.free = []  # folders whose files may include anything
        level = 0
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            layers_on_line = [part.strip() for part in line.split("|")]
            is_free = False
            for part in layers_on_line:
                name, colon, rest = part.partition(":")
                name = name.strip()
                paths = rest.split()
                if not colon or not name or not paths:
                    raise LayerListError(f"{where}:{number}: expected 'name: path ...', got {part!r}")
                if name == FREE:
                    if len(layers_on_line) > 1:
                        raise LayerListError(f"{where}:{number}: '{FREE}' stands on a line of its own")
                    self.free.extend(paths)
                    is_free = True
                    continue
                if name in self.level_of:
                    raise LayerListError(f"{where}:{number}: layer {name!r} named twice")
                self.level_of[name] = level
                for path in paths:
                    if any(path == known for known, _ in self.paths):
                        raise LayerListError(f"{where}:{number}: {path} given to two layers")
                    self.paths.append((path, name))
            if not is_free:
                level += 1
        if not self.paths:
            raise LayerListError(f"{where}: no layers")
        # The longest path decides, so a single file wins over the folder around it.
        self.paths.sort(key=lambda entry: len(entry[0]), reverse=True)

    def layer_of(self, relative):
        """The layer holding this source-root-relative path, or None."""
        for path, name in self.paths:
            if relative == path or (path.endswith("/") and relative.startswith(path)):
                return name
        return None

    def folders(self):
        return sorted({path for path, _ in self.paths if path.endswith("/")})


def resolve(root, including, written, layers):
    """The source-root-relative path an include names, or None when it is none of our files."""
    candidates = [written, os.path.join(os.path.dirname(including), written)]
    for candidate in candidates:
        relative = os.path.normpath(candidate).replace(os.sep, "/")
        if relative.startswith("../"):
            continue
        if os.path.isfile(os.path.join(root, relative)):
            return relative
    # A header that is not there yet still tells its layer by where it would be.
    relative = os.path.normpath(written).replace(os.sep, "/")
    return relative if layers.layer_of(relative) else None


def source_files(root, layers):
    for folder in layers.folders():
        top = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(top):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")
    for path, _ in layers.paths:
        if not path.endswith("/") and os.path.isfile(os.path.join(root, path)):
            yield path


def check(root, layers):
    problems = []
    seen = set()
    for relative in source_files(root, layers):
        if relative in seen or any(relative.startswith(free) for free in layers.free):
            continue
        seen.add(relative)
        own = layers.layer_of(relative)
        try:
            with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
                lines = source.read().splitlines()
        except OSError as error:
            problems.append(f"{relative}: cannot be read ({error.strerror})")
            continue
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(root, relative, match.group(1), layers)
            other = layers.layer_of(target) if target else None
            if other is None or other == own:
                continue
            own_level, other_level = layers.level_of[own], layers.level_of[other]
            if other_level < own_level:
                continue
            why = "a higher layer" if other_level > own_level else "its sibling layer"
            problems.append(f'{relative}:{number}: #include "{match.group(1)}": {own} may not include {other} ({why})')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the source root (default: above tools/)")
    parser.add_argument("--layers", help="the layer list (default: tools/layers.txt under the root)")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    list_path = arguments.layers or os.path.join(root, "tools", "layers.txt")
    try:
        with open(list_path, encoding="utf-8") as listing:
            layers = Layers(listing.read(), list_path)
    except (OSError, LayerListError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    problems = check(root, layers)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) reach above their layer; see tools/layers.txt",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
