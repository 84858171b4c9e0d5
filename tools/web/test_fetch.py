#!/usr/bin/env python3
"""HTTP through the browser, checked in headless Chromium: the street map with --tiles url: on a
tile server on loopback. A server that allows the page (CORS headers) is asked for tiles and the
map shows them (the screenshot carries the tiles' colour); a server that sends no CORS headers is
asked too, but the page may not read its replies: each such request fails with a line in the log,
and the run goes on to its end rather than hanging; so does a request to a server that never
answers, after its time limit, and one whose reply is over the size cap. Without --tiles the page
fetches the offline basemap from its site the first time the map needs it, once, and a reload uses
the copy it kept.

Usage: tools/web/test_fetch.py [--site build/web/site] [--out FOLDER]
Exit status 0 when both checks pass, 1 when one fails, 2 when there is no web build.
"""
import argparse
import collections
import functools
import http.server
import os
import struct
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario  # noqa: E402
from browser_support import SMALL_SCREEN  # noqa: E402
from devtools import Browser  # noqa: E402
from png_colour import read_png  # noqa: E402
from serve import IsolatedHandler  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TILE_COLOUR = (230, 40, 200)  # a colour the app itself never draws in bulk
OVERSIZED_BYTES = 5 << 20
BASEMAP_READY = "Offline map: ready"
BASEMAP_REFUSED = "Offline map: the downloaded basemap is refused"
# The offline map's land and the grid's streets: a map drawn from the basemap shows the one over
# most of the screen and hardly any of the other.
BASEMAP_LAND = (241, 238, 231)
GRID_STREET = (255, 255, 255)


def tile_png(colour, size=256, border=6, edge=(40, 40, 60)):
    """A size x size PNG of one colour framed in a dark edge, so the map shows where tiles meet
    (stdlib only)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    edge_row = b"\x00" + bytes(edge) * size
    inner_row = b"\x00" + bytes(edge) * border + bytes(colour) * (size - 2 * border) + bytes(edge) * border
    rows = edge_row * border + inner_row * (size - 2 * border) + edge_row * border
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class TileServer:
    """Answers /{z}/{x}/{y}.png with one PNG; with cors, allows any origin (and the headers a
    revalidation sends); silent, never answers at all; oversized, announces and sends a reply over
    the HTTP service's cap. Records the paths it was asked for."""

    def __init__(self, cors, silent=False, oversized=False):
        self.asked = []
        self.closing = threading.Event()
        tile = tile_png(TILE_COLOUR)
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def allow(self):
                if cors:
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.send_header("Access-Control-Allow-Headers", "If-None-Match, If-Modified-Since")
                    self.send_header("Access-Control-Expose-Headers", "ETag, Cache-Control, Last-Modified")

            def do_OPTIONS(self):
                self.send_response(204)
                self.allow()
                self.end_headers()

            def do_GET(self):
                owner.asked.append(self.path)
                if silent:
                    owner.closing.wait(120)
                    return
                if oversized:
                    self.send_response(200)
                    self.allow()
                    self.send_header("Content-Type", "image/png")
                    self.send_header("Content-Length", str(OVERSIZED_BYTES))
                    self.end_headers()
                    try:
                        for _ in range(OVERSIZED_BYTES // 65536):
                            self.wfile.write(b"\0" * 65536)
                    except OSError:
                        pass  # the page stopped reading
                    return
                parts = self.path.split("?")[0].strip("/").split("/")
                if len(parts) != 3 or not parts[2].endswith(".png"):
                    self.send_response(404)
                    self.allow()
                    self.end_headers()
                    return
                self.send_response(200)
                self.allow()
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(tile)))
                self.send_header("Cache-Control", "max-age=3600")
                self.end_headers()
                self.wfile.write(tile)

            def log_message(self, format, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.template = f"http://127.0.0.1:{self.server.server_address[1]}/{{z}}/{{x}}/{{y}}.png"

    def close(self):
        self.closing.set()
        self.server.shutdown()


def share_of_colour(png_path, colour, tolerance=24, step=4):
    """The share of the picture (every step-th pixel of every step-th row) near colour."""
    width, height, channels, rows = read_png(png_path)
    seen = near = 0
    for row in rows[::step]:
        for x in range(0, width, step):
            i = x * channels
            seen += 1
            near += all(abs(row[i + c] - colour[c]) <= tolerance for c in range(3))
    return near / seen if seen else 0


class SiteServer:
    """Serves the web build as tools/web/serve.py does, counting the requests for each path; a path
    in replaced is answered with those bytes instead of the site's file."""

    def __init__(self, site, replaced=None):
        self.asked = collections.Counter()
        self.replaced = dict(replaced or {})
        owner = self

        class Handler(IsolatedHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                owner.asked[path] += 1
                body = owner.replaced.get(path)
                if body is None:
                    return super().do_GET()
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, format, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()


def play(scenario_name, server, site, out, timeout, browser=None, site_server=None, screen=SMALL_SCREEN):
    """Plays a scenario of fetch/ in a new browser (or the one given, on its lasting storage), the
    site served by site_server or a plain server, on a screen of that size (the offline basemap's
    scenarios wait for tiles of the demo's screen); returns (exit code, console lines, seconds)."""
    flags = {"tiles": urllib.parse.quote(f"url:{server.template}", safe="")} if server else {}
    log = os.path.join(out, os.path.basename(scenario_name).replace(".json", ".log"))
    page_server = None if site_server else scenario.serve(site)
    url = site_server.url if site_server else f"http://127.0.0.1:{page_server.server_address[1]}/"
    own_browser = browser is None
    browser = browser or Browser()
    seen = len(browser.console)
    try:
        code, seconds = scenario.play(browser, url, os.path.join(HERE, scenario_name), out, flags, timeout,
                                      screen=screen)
        lines = [text for text, _ in browser.console][seen:]
    finally:
        if own_browser:
            browser.close()
        if page_server:
            page_server.shutdown()
    os.makedirs(out, exist_ok=True)
    with open(log, "w") as f:
        f.writelines(f"{line}\n" for line in lines)
    return code, lines, seconds


def check_tiles_arrive(site, out, timeout=180):
    """A CORS-allowing tile server: asked for tiles, and the map's screenshot shows their colour."""
    server = TileServer(cors=True)
    try:
        code, lines, seconds = play("fetch/map.json", server, site, out, timeout)
    finally:
        server.close()
    problems = []
    if code != 0:
        problems.append(f"the scenario ended with exit code {code}")
    if not server.asked:
        problems.append("the tile server was never asked for a tile")
    failed = [line for line in lines if "HTTP GET" in line and "failed" in line]
    if failed:
        problems.append(f"requests failed: {failed[:3]}")
    shot = os.path.join(out, "map.png")
    share = share_of_colour(shot, TILE_COLOUR) if os.path.isfile(shot) else 0
    if share < 0.2:
        problems.append(f"the map shows the tiles' colour on {share:.0%} of the screen, not at least 20%")
    print(f"tiles through CORS: {len(server.asked)} tiles asked for, their colour on {share:.0%} of {shot}, "
          f"{seconds:.1f} s")
    return problems


# Servers whose tiles never reach the map, the scenario that waits for the failure's log line,
# and that line: the page may not read a reply without CORS headers; a server that never answers
# is given up after the connect time-out (the browser's request stopped); a reply over the HTTP
# service's 4 MB cap is stopped as its length is announced.
FAILING_SERVERS = [
    ("no CORS", dict(cors=False), "fetch/refused.json", "failed: no reply the page may read"),
    ("silent", dict(cors=True, silent=True), "fetch/silent.json", "failed: no answer within 10000 ms"),
    ("oversized", dict(cors=True, oversized=True), "fetch/oversized.json", "failed: reply larger than 4194304 bytes"),
]


def check_request_fails(site, out, name, server_kind, scenario_name, line, timeout=180):
    """Each request fails with the log line, the run goes on to its end, and no tile shows."""
    server = TileServer(**server_kind)
    started = time.time()
    try:
        code, lines, seconds = play(scenario_name, server, site, out, timeout)
    finally:
        server.close()
    problems = []
    failed = [text for text in lines if line in text]
    if code != 0:
        problems.append(f"{name}: the scenario ended with exit code {code} (it waits for the line {line!r})")
    if not failed:
        problems.append(f"{name}: no line {line!r} in the log")
    if not server.asked:
        problems.append(f"{name}: the tile server was never asked (the failure must come after the request)")
    shot = os.path.join(out, os.path.basename(scenario_name).replace(".json", ".png"))
    if not os.path.isfile(shot):
        problems.append(f"{name}: no screenshot {shot}")
    elif share_of_colour(shot, TILE_COLOUR) > 0.01:
        problems.append(f"{name}: the map shows tiles the page may not have")
    print(f"{name}: {len(server.asked)} requests, {len(failed)} failure lines, e.g. {failed[:1]}, "
          f"{time.time() - started:.1f} s")
    return problems


# The offline basemap's scenarios wait for the last tile of the demo's screen to be drawn.
BASEMAP_SCREEN = "1080x1920"


def map_colours(png_path):
    """The shares of the screenshot in the basemap's land colour and in the grid's street colour."""
    return share_of_colour(png_path, BASEMAP_LAND, tolerance=3), share_of_colour(png_path, GRID_STREET, tolerance=3)


def check_offline_basemap_fetched_once(site, out, timeout=300):
    """The default (offline) tiles: the page fetches the basemap from its site when the map first
    needs it, checks it and draws the map from it; a reload of the page draws it from the copy kept
    in its lasting storage, without asking the site for it again."""
    problems = []
    site_server = SiteServer(site)
    browser = Browser()
    try:
        visits = [("first visit", "fetch/offline.json", "downloaded and checked"),
                  ("reload", "fetch/offline_again.json", "the copy kept in the page's storage")]
        for visit, (name, scenario_name, how) in enumerate(visits):
            if visit:
                browser.navigate("about:blank")
                browser.wait_for("document.readyState === 'complete'", 30)
            folder = os.path.join(out, name.replace(" ", "-"))
            code, lines, seconds = play(scenario_name, None, site, folder, timeout, browser, site_server,
                                        screen=BASEMAP_SCREEN)
            ready = [line for line in lines if BASEMAP_READY in line]
            if code != 0:
                problems.append(f"{name}: the scenario ended with exit code {code}")
            if len(ready) != 1 or how not in ready[0]:
                problems.append(f"{name}: {ready!r}, not one line {BASEMAP_READY!r} ({how})")
            asked = site_server.asked["/basemap.bin"]
            if asked != 1:
                problems.append(f"{name}: the site was asked for basemap.bin {asked} times, not once in all")
            shot = os.path.join(folder, "map-offline.png")
            land, street = map_colours(shot) if os.path.isfile(shot) else (0, 1)
            if land < 0.3 or street > 0.01:
                problems.append(f"{name}: {shot} is {land:.0%} the basemap's land and {street:.1%} the grid's streets, "
                                "not a map drawn from the basemap")
            print(f"offline basemap, {name}: {ready[:1]}, land {land:.0%}, grid {street:.1%}, {seconds:.1f} s")
    finally:
        browser.close()
        site_server.close()
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(scenario.ROOT, "build", "web", "site"))
    parser.add_argument("--out", default=None, help="keep the screenshots and logs here")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "ormaline.js")):
        print(f"test_fetch: no web build in {args.site} (cmake --build --preset web)", file=sys.stderr)
        return 2
    out = args.out or tempfile.mkdtemp(prefix="ormaline-fetch-")
    os.makedirs(out, exist_ok=True)
    problems = check_tiles_arrive(args.site, os.path.join(out, "cors"))
    for name, server_kind, scenario_name, line in FAILING_SERVERS:
        problems += check_request_fails(args.site, os.path.join(out, name.replace(" ", "-")), name, server_kind,
                                        scenario_name, line)
    problems += check_offline_basemap_fetched_once(args.site, os.path.join(out, "offline"))
    for problem in problems:
        print(f"test_fetch: {problem}", file=sys.stderr)
    print(f"test_fetch: {'passed' if not problems else 'failed'} (screenshots and logs in {out})")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
