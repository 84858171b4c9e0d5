#!/usr/bin/env python3
"""Serves the web build's folder on loopback with the headers the page needs: cross-origin
isolation (the app's threads need SharedArrayBuffer) and the WebAssembly type. Prints the address.

Usage: tools/web/serve.py [--port N] [--bind ADDRESS] [--cert FILE --key FILE] [FOLDER]
(default: build/web/site on 127.0.0.1:8080; with a certificate and its key it serves HTTPS, which a
phone's browser needs before it gives a page its camera and position)
"""
import argparse
import functools
import http.server
import os
import ssl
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
    parser.add_argument("--cert", help="a PEM certificate: serve HTTPS")
    parser.add_argument("--key", help="the certificate's PEM private key")
    args = parser.parse_args()
    if bool(args.cert) != bool(args.key):
        sys.exit("serve: --cert and --key go together")
    folder = os.path.abspath(args.folder)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"serve: no index.html in {folder}: build the web preset first (cmake --build --preset web)")
    handler = functools.partial(IsolatedHandler, directory=folder)
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        scheme = "http"
        if args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.cert, args.key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
            scheme = "https"
        print(f"Ormaline is served at {scheme}://{args.bind}:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
