#!/usr/bin/env python3
"""Plays a scenario file in the web build, in headless Chromium, as the Linux hosts play it with
--scenario: serves the build on loopback, hands the page the scenario and the pictures it picks,
opens it with the scenario's flags, follows it through its restarts (each a reload of the page on
the same lasting storage), and copies the screenshots it wrote into --out. Exit status 0 when the
scenario passed, 1 when it failed, 2 when it could not be played.

Usage: tools/web/scenario.py SCENARIO.json [--out FOLDER] [--flag name=value ...] [--timeout S]
"""
import argparse
import base64
import functools
import http.server
import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
from serve import IsolatedHandler  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PAGE_SOURCE = "/src"  # where the page's file system holds the scenario and its pictures
PAGE_OUT = "/home/web_user/scenario-out"  # in lasting storage, so a restart keeps what was written


def files_of(scenario_path):
    """The scenario and the files it names (picks, camera files), by their path below the repository."""
    folder = os.path.dirname(os.path.abspath(scenario_path))
    with open(scenario_path) as f:
        scenario = json.load(f)
    names = [os.path.abspath(scenario_path)]
    for key in ("pick", "camera", "front-camera"):
        value = scenario.get(key)
        if isinstance(value, str) and os.path.isfile(os.path.join(folder, value)):
            names.append(os.path.join(folder, value))
    for step in scenario.get("steps", []):
        if isinstance(step, dict) and isinstance(step.get("pick"), str) and step["pick"]:
            names.append(os.path.abspath(os.path.join(folder, step["pick"])))
    files = {}
    for name in names:
        relative = os.path.relpath(name, ROOT)
        if relative.startswith(".."):
            raise SystemExit(f"scenario: {name} is outside the repository")
        with open(name, "rb") as f:
            files[f"{PAGE_SOURCE}/{relative}"] = base64.b64encode(f.read()).decode()
    return files, f"{PAGE_SOURCE}/{os.path.relpath(os.path.abspath(scenario_path), ROOT)}"


def serve(folder):
    handler = functools.partial(IsolatedHandler, directory=folder)
    os.environ["ORMALINE_SERVE_QUIET"] = "1"
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def play(browser, base_url, scenario_path, out=None, flags=None, timeout=600, screen="1080x1920"):
    """Plays the scenario in the browser's page (its lasting storage as the profile left it) on a
    screen of that size; returns (exit code, seconds). Screenshots the scenario wrote are copied
    into out."""
    files, page_scenario = files_of(scenario_path)
    started = time.time()
    browser.add_script_on_new_document("window.ormalineFiles = %s;" % json.dumps(files))
    query = {"scenario": page_scenario, "out": PAGE_OUT, "screen": screen, **(flags or {})}
    browser.navigate(base_url + "?" + "&".join(f"{k}={v}" if v != "" else k for k, v in query.items()))
    try:
        run = browser.wait_for("window.ormalineRun && window.ormalineRun.state === 'ended' && window.ormalineRun",
                               timeout, poll=0.5, what="the scenario to end")
    except TimeoutError as e:
        print(f"scenario: {e}", file=sys.stderr)
        return 1, time.time() - started
    if out:
        os.makedirs(out, exist_ok=True)
        names = browser.evaluate("FS.analyzePath(%s).exists ? FS.readdir(%s) : []" % (json.dumps(PAGE_OUT), json.dumps(PAGE_OUT)))
        for name in names:
            if name.endswith(".png"):
                with open(os.path.join(out, name), "wb") as f:
                    f.write(browser.read_page_file(f"{PAGE_OUT}/{name}"))
    return run["exitCode"], time.time() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario")
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--out", default=None)
    parser.add_argument("--log", default=None, help="write the page's console lines here")
    parser.add_argument("--flag", action="append", default=[], help="name=value, as the flag --name=value")
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "ormaline.js")):
        print(f"scenario: no web build in {args.site} (cmake --build --preset web)", file=sys.stderr)
        return 2
    flags = dict(f.split("=", 1) if "=" in f else (f, "") for f in args.flag)
    server = serve(args.site)
    browser = Browser()
    try:
        code, seconds = play(browser, f"http://127.0.0.1:{server.server_address[1]}/", args.scenario, args.out, flags,
                             args.timeout)
    finally:
        console = browser.console
        browser.close()
        server.shutdown()
    if args.log:
        with open(args.log, "w") as f:
            f.writelines(f"{text}\n" for text, _ in console)
    for text, level in console:
        if text.startswith("ormaline:") or level in ("error", "exception") and "ERROR" not in text:
            print(text)
    print(f"scenario: {'passed' if code == 0 else 'failed'} in {seconds:.1f} s (exit code {code})")
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
