"""What the browser tests share: the registry the tests join (@test), the context each is given,
the golden tolerance, and the checks that read the page's console and screenshots. The tests are in
browser_tests.py and the browser_tests_*.py modules beside it (one per group of devices)."""
import os
import time

from scenario import ROOT, serve
from devtools import Browser

# The golden images' tolerance (tests/support/Golden.h): rasteriser differences, not a wrong picture.
MEAN_DIFFERENCE = 1.5
CHANNEL_DIFFERENCE = 40
OFF_SHARE = 0.005
# What the clock puts on screen differs between two runs made minutes apart: the preview's time of
# day the photo was taken (left, top, right, bottom, in the 1080 x 1920 screenshot).
CLOCK_ON_SCREEN = {"08-preview.png": [(820, 1740, 1080, 1880)]}

# A scripted run steps its clock a frame at a time, so a test plays as many frames as its scenario
# has seconds, each drawn in software: at a quarter of the demo's pixels the tests that compare no
# picture with the Linux host's play four times faster. Their scenarios' taps are on this screen.
SMALL_SCREEN = "540x960"

TESTS = []


def test(function):
    TESTS.append(function)
    return function


class Context:
    def __init__(self, site, linux_binary, work):
        self.site, self.linux_binary, self.work = site, linux_binary, work
        self.server = serve(site)
        self.base_url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def browser(self, width=540, height=960, extra_flags=()):
        return Browser(width, height, extra_flags)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def console_text(browser):
    return "\n".join(text for text, _ in browser.console)


def wait_for_line(browser, text, timeout):
    deadline = time.time() + timeout
    while text not in console_text(browser):
        check(time.time() < deadline, f"no line {text!r} within {timeout} s:\n" + console_text(browser)[-2000:])
        browser.evaluate("1")  # takes in the console lines sent meanwhile
        time.sleep(0.3)


def find_colour(browser, png, colour, tolerance=30):
    """The centre (CSS pixels) of the pixels of a colour in a screenshot of the page, or None."""
    return browser.evaluate("""(async () => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%r), c => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const d = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let sx = 0, sy = 0, n = 0;
        for (let y = 0; y < bitmap.height; y += 2)
          for (let x = 0; x < bitmap.width; x += 2) {
            const i = (y * bitmap.width + x) * 4;
            if (Math.abs(d[i] - %d) < %d && Math.abs(d[i + 1] - %d) < %d && Math.abs(d[i + 2] - %d) < %d) { sx += x; sy += y; n++; }
          }
        return n < 50 ? null : [sx / n / devicePixelRatio, sy / n / devicePixelRatio];
    })()""" % (__import__("base64").b64encode(png).decode(), colour[0], tolerance, colour[1], tolerance, colour[2],
               tolerance), await_promise=True)


WEB_SCENARIOS = os.path.join(ROOT, "tools", "web", "scenarios")


def origin_of(url):
    return url.rstrip("/")


def logged(browser, text):
    browser.evaluate("1")  # takes in the console lines sent meanwhile
    return [line for line, _ in browser.console if text in line]


