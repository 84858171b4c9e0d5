#!/usr/bin/env python3
"""The web build's size and its frame time at 1080 x 1920 in headless Chromium (SwiftShader's
WebGL 2), beside the headless Linux host's (llvmpipe) for the same scripted session: the capture
mode filming the rendered place for 10 s of app time (tools/web/scenarios/look_around.json).

The page's frame time is the median interval between its animation frames over the last 300
frames of the session (each frame is one frame of the app); the Linux host's is its whole run's wall
time over its frames, start-up included, so it is an upper bound.

Usage: tools/web/frame_time.py [--site build/web/site] [--linux build/default/host/ormaline]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
from scenario import ROOT, play, serve  # noqa: E402

SCENARIO = os.path.join(ROOT, "tools", "web", "scenarios", "look_around.json")
COUNTER = """window.ormalineFrameTimes = [];
(function count(now) { window.ormalineFrameTimes.push(now); requestAnimationFrame(count); })(0);"""


def web_frame_ms(site):
    server = serve(site)
    browser = Browser(540, 960)
    try:
        browser.add_script_on_new_document(COUNTER)
        code, _ = play(browser, f"http://127.0.0.1:{server.server_address[1]}/", SCENARIO, timeout=900)
        if code != 0:
            raise SystemExit("frame_time: the session failed in the browser")
        times = browser.evaluate("window.ormalineFrameTimes.slice(-301)")
        intervals = [b - a for a, b in zip(times, times[1:])]
        return statistics.median(intervals), len(browser.evaluate("window.ormalineFrameTimes"))
    finally:
        browser.close()
        server.shutdown()


def linux_frame_ms(binary):
    with tempfile.TemporaryDirectory() as work:
        started = time.time()
        result = subprocess.run([binary, "--headless", "--scenario", SCENARIO, "--data-dir", f"{work}/data", "--gallery-dir",
                                 f"{work}/gallery", "--out", work, "--screen", "1080x1920"],
                                env={**os.environ, "DISPLAY": "", "WAYLAND_DISPLAY": ""}, capture_output=True, text=True)
        seconds = time.time() - started
        if result.returncode != 0:
            raise SystemExit("frame_time: the session failed on Linux:\n" + result.stdout[-1500:])
    # 1/60 s a frame of app time: the scripted waits and steps add up to this many frames.
    frames = round((1.5 + 1 + 10) * 60) + 60  # the waits, and about a second of steps and start-up
    return 1000 * seconds / frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "default", "host", "ormaline"))
    args = parser.parse_args()
    sizes = {name: os.path.getsize(os.path.join(args.site, name)) for name in sorted(os.listdir(args.site))}
    for name, size in sizes.items():
        print(f"web build: {name:<22} {size / 1e6:8.2f} MB")
    print(f"web build: {'in all':<22} {sum(sizes.values()) / 1e6:8.2f} MB")
    web_ms, frames = web_frame_ms(args.site)
    linux_ms = linux_frame_ms(args.linux)
    print(f"frame at 1080 x 1920, capture mode: web (SwiftShader) {web_ms:.1f} ms, median of 300 of {frames} frames; "
          f"Linux headless (llvmpipe) {linux_ms:.1f} ms, whole run over its frames; ratio {web_ms / linux_ms:.2f}")


if __name__ == "__main__":
    main()
