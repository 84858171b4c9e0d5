#!/usr/bin/env python3
"""Serves the web build's folder on loopback with the headers the page needs: cross-origin
isolation (the app's threads need SharedArrayBuffer) and the WebAssembly type. Prints the address.

Usage: tools/web/serve.py [--port N] [--bind ADDRESS] [FOLDER]   (default: build/web/site, port 8080)
"""
import argparse
import functools
import http.server
import os
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        # A new build must never meet an old cached half of itself.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if os.environ.get("ORMALINE_SERVE_QUIET") != "1":
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "web", "site"))
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"serve: no index.html in {folder}: build the web preset first (cmake --build --preset web)")
    handler = functools.partial(IsolatedHandler, directory=folder)
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f"Ormaline is served at http://{args.bind}:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
