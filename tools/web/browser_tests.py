#!/usr/bin/env python3
"""The web host's tests, in Debian's Chromium (headless, SwiftShader's WebGL 2) driven through the
DevTools protocol: the page starts and shows the agreement, a refused flag is said on the page, a
pinned photo is still there after the tab is closed and the page opened again, the demo plays
through (its restart a reload) with screenshots that match the headless Linux host's, and the
map's tiles come over the browser's HTTP (tools/web/test_fetch.py) or fail with a log line.

Usage: tools/web/browser_tests.py [--site build/web/site] [--linux build/default/host/ormaline] [-k NAME] [-j JOBS]
Runs JOBS tests side by side (BROWSER_TEST_JOBS, default 2), each in a process of its own; prints
each test's lines when it ends and a summary; exit status 0 when every test passed.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import (CHANNEL_DIFFERENCE, CLOCK_ON_SCREEN, MEAN_DIFFERENCE, OFF_SHARE,  # noqa: E402
                             SMALL_SCREEN,
                             TESTS, WEB_SCENARIOS, Context, check, console_text, find_colour, logged, origin_of,
                             test, wait_for_line)
from scenario import PAGE_OUT, ROOT, play  # noqa: E402
from scenario import files_of as scenario_files_of  # noqa: E402
import test_fetch  # noqa: E402

@test
def the_page_starts_at_the_agreement(ctx):
    browser = ctx.browser(540, 960)
    try:
        browser.navigate(ctx.base_url)
        browser.wait_for("window.ormalineRun && window.ormalineRun.state === 'running'", 120, what="the app to start")
        browser.wait_for("true", 1)
        deadline = time.time() + 120
        while "opening screen: Screens/ScreenIntro" not in console_text(browser):
            check(time.time() < deadline, "the intro screen did not open:\n" + console_text(browser)[-2000:])
            browser.evaluate("1")  # takes in the console lines sent meanwhile
            time.sleep(0.5)
        # The canvas follows the page: the screen is the page's size in device pixels.
        size = browser.evaluate("[Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)]")
        check(f"Web host: {size[0]} x {size[1]}" in console_text(browser),
              f"the screen is not the page's size ({size[0]} x {size[1]}):\n" + console_text(browser)[-1500:])
        time.sleep(2)
        path = os.path.join(ctx.work, "agreement.png")
        browser.screenshot(path)
        with open(path, "rb") as f:
            shot = f.read()
        # The agreement's white panel fills the middle of the page: the app drew, not a black canvas.
        result = browser.evaluate("""(async () => {
            const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%r), c => c.charCodeAt(0))]));
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const context = canvas.getContext('2d');
            context.drawImage(bitmap, 0, 0);
            const p = context.getImageData(bitmap.width / 2, bitmap.height / 3, 1, 1).data;
            return [p[0], p[1], p[2]];
        })()""" % __import__("base64").b64encode(shot).decode(), await_promise=True)
        check(min(result) > 230, f"the middle of the page is {result}, not the agreement's white panel")
    finally:
        browser.close()


@test
def a_finger_on_the_page_accepts_the_agreement(ctx):
    browser = ctx.browser(540, 960)
    try:
        browser.navigate(ctx.base_url)
        wait_for_line(browser, "opening screen: Screens/ScreenIntro", 120)
        time.sleep(1.5)  # the agreement fades in
        path = os.path.join(ctx.work, "before-touch.png")
        browser.screenshot(path)
        with open(path, "rb") as f:
            accept = find_colour(browser, f.read(), (253, 182, 44))  # the Accept button's yellow
        check(accept, "no Accept button on the page")
        x, y = accept
        # A real touch through the browser: the page's touch events, not the scenario runner.
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(0.15)
        browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        wait_for_line(browser, "FLOW INTRO_CLOSE", 30)
        wait_for_line(browser, "opening screen: Screens/ScreenGameplay", 30)
    finally:
        browser.close()


@test
def a_refused_flag_is_said_on_the_page(ctx):
    browser = ctx.browser()
    try:
        browser.navigate(ctx.base_url + "?screen=huge")
        run = browser.wait_for("window.ormalineRun && window.ormalineRun.state === 'ended' && window.ormalineRun", 60,
                               what="the refusal")
        check(run["exitCode"] == 2, f"exit code {run['exitCode']}, not 2")
        message = browser.evaluate("document.getElementById('message').textContent")
        visible = browser.evaluate("getComputedStyle(document.getElementById('message')).display !== 'none'")
        check(visible and "--screen" in message, f"the page says {message!r} (shown: {visible})")
    finally:
        browser.close()


@test
def a_pinned_photo_is_there_after_the_tab_is_closed_and_opened_again(ctx):
    browser = ctx.browser()
    try:
        scenarios = os.path.join(ROOT, "tools", "web", "scenarios")
        code, _ = play(browser, ctx.base_url, os.path.join(scenarios, "pin_a_photo.json"), timeout=300,
                       screen=SMALL_SCREEN)
        check(code == 0, "pinning failed:\n" + console_text(browser)[-2500:])
        # Another document on the same profile: only what reached the browser's lasting storage is there.
        browser.navigate("about:blank")
        browser.wait_for("document.readyState === 'complete'", 30)
        out = os.path.join(ctx.work, "restored")
        code, _ = play(browser, ctx.base_url, os.path.join(scenarios, "find_the_photo_again.json"), out=out, timeout=300,
                       screen=SMALL_SCREEN)
        check(code == 0, "the photo was not found again at its pose:\n" + console_text(browser)[-2500:])
        check(os.path.isfile(os.path.join(out, "restored.png")), "no screenshot of the restored photo")
    finally:
        browser.close()


def linux_demo(ctx):
    # The Linux suite's demo test keeps its screenshots beside the program; played here otherwise.
    kept = os.path.join(os.path.dirname(os.path.dirname(ctx.linux_binary)), "demo-screenshots")
    if os.path.isdir(kept) and os.path.getmtime(kept) >= os.path.getmtime(ctx.linux_binary) and \
            len([n for n in os.listdir(kept) if n.endswith(".png")]) >= 10:
        return kept
    out = os.path.join(ctx.work, "linux-demo")
    data = os.path.join(ctx.work, "linux-demo-data")
    result = subprocess.run(
        [ctx.linux_binary, "--headless", "--scenario", os.path.join(ROOT, "demo", "demo.json"), "--data-dir",
         os.path.join(data, "data"), "--gallery-dir", os.path.join(data, "gallery"), "--out", out, "--screen",
         "1080x1920", "--free-mb", "4000"],
        env={**os.environ, "DISPLAY": "", "WAYLAND_DISPLAY": ""}, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        text=True, timeout=600)
    check(result.returncode == 0, "the Linux host's demo failed:\n" + result.stdout[-2000:])
    return out


@test
def the_demo_plays_through_and_looks_as_on_linux(ctx):
    check(os.access(ctx.linux_binary, os.X_OK), f"no Linux build at {ctx.linux_binary} to compare with")
    linux_out = linux_demo(ctx)
    browser = ctx.browser()
    try:
        web_out = os.path.join(ctx.work, "web-demo")
        code, seconds = play(browser, ctx.base_url, os.path.join(ROOT, "demo", "demo.json"), out=web_out,
                             flags={"free-mb": "4000"}, timeout=900)
        check(code == 0, "the demo failed in the browser:\n" + console_text(browser)[-3000:])
        print(f"       the demo played in {seconds:.0f} s", flush=True)
        problems = []
        names = sorted(n for n in os.listdir(linux_out) if n.endswith(".png"))
        check(len(names) >= 10, f"the Linux demo wrote {len(names)} screenshots")
        for name in names:
            web_shot = os.path.join(web_out, name)
            if not os.path.isfile(web_shot):
                problems.append(f"{name}: not written in the browser")
                continue
            with open(os.path.join(linux_out, name), "rb") as a, open(web_shot, "rb") as b:
                r = browser.compare_pngs(a.read(), b.read(), CHANNEL_DIFFERENCE, CLOCK_ON_SCREEN.get(name, ()))
            matches = r["mean"] <= MEAN_DIFFERENCE and r["offShare"] <= OFF_SHARE and r["sizes"][0] == r["sizes"][1]
            verdict = "matches" if matches else "differs"
            if not matches:
                problems.append(f"{name}: mean difference {r['mean']:.2f}, {100 * r['offShare']:.2f}% of pixels off")
            print(f"       {name}: mean {r['mean']:.2f}, {100 * r['offShare']:.3f}% off — {verdict}", flush=True)
        check(not problems, "screenshots differ from the Linux host's (both kept in " + ctx.work + "):\n  " + "\n  ".join(problems))
    finally:
        browser.close()


@test
def tiles_come_from_a_server_that_allows_the_page(ctx):
    problems = test_fetch.check_tiles_arrive(ctx.site, os.path.join(ctx.work, "tiles"))
    check(not problems, "\n".join(problems))


@test
def a_server_that_refuses_the_page_or_never_answers_or_sends_too_much_is_a_logged_failure(ctx):
    problems = []
    for name, server_kind, scenario_name, line in test_fetch.FAILING_SERVERS:
        problems += test_fetch.check_request_fails(ctx.site, os.path.join(ctx.work, name.replace(" ", "-")), name,
                                                   server_kind, scenario_name, line)
    check(not problems, "\n".join(problems))


@test
def without_tiles_configured_the_offline_basemap_is_fetched_once_and_kept_for_the_next_visit(ctx):
    problems = test_fetch.check_offline_basemap_fetched_once(ctx.site, os.path.join(ctx.work, "offline"))
    check(not problems, "\n".join(problems))


@test
def the_browsers_position_is_the_apps_fix(ctx):
    browser = ctx.browser()
    try:
        browser.call("Browser.grantPermissions", origin=origin_of(ctx.base_url), permissions=["geolocation"])
        browser.call("Emulation.setGeolocationOverride", latitude=51.5007, longitude=-0.1246, accuracy=7)
        # No --location: the page's own position is the web host's default, a scenario's too once named.
        code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "locate_with_the_browser.json"),
                       flags={"location": "browser"}, timeout=120, screen=SMALL_SCREEN)
        check(code == 0, "no fix came from the browser:\n" + console_text(browser)[-2500:])
        lines = [line.split("Location: ", 1)[1].split() for line in logged(browser, "Location: ")
                 if line.split("Location: ", 1)[1][:1] in "-0123456789"]
        check(lines, "no fix was logged:\n" + console_text(browser)[-2500:])
        lat, lon, _, accuracy = (float(v) for v in lines[-1][:4])
        check(abs(lat - 51.5007) < 1e-4 and abs(lon + 0.1246) < 1e-4 and abs(accuracy - 7) < 1e-3,
              f"the app's fix is {lines[-1]}, not 51.5007 -0.1246 with 7 m")
    finally:
        browser.close()


@test
def where_the_browser_gives_no_position_the_location_notice_shows(ctx):
    cases = [
        # (what, the permission, what the log says: the location service's reason, the app's answer)
        ("refused", "denied", ("the page its position",)),
        ("no position", "granted", ("Location: the device cannot determine its position",
                                    "Unable to determine device location")),
    ]
    problems = []
    for what, setting, lines in cases:
        browser = ctx.browser()
        try:
            browser.call("Browser.setPermission", origin=origin_of(ctx.base_url), permission={"name": "geolocation"},
                         setting=setting)
            if setting == "granted":
                browser.call("Emulation.setGeolocationOverride")  # no position: the device cannot find one
            out = os.path.join(ctx.work, "no-position-" + what.replace(" ", "-"))
            code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "no_position_from_the_browser.json"),
                           out=out, flags={"location": "browser"}, timeout=120, screen=SMALL_SCREEN)
            if code != 0:
                problems.append(f"{what}: the notice did not show:\n" + console_text(browser)[-1500:])
            elif not all(logged(browser, line) for line in lines):
                problems.append(f"{what}: the log does not say {lines}:\n" + console_text(browser)[-1500:])
            elif not os.path.isfile(os.path.join(out, "notice.png")):
                problems.append(f"{what}: no screenshot of the notice")
        finally:
            browser.close()
    check(not problems, "\n".join(problems))


@test
def turning_the_phone_turns_the_view(ctx):
    browser = ctx.browser()
    try:
        # Upright, facing the horizon: the start heading, straight ahead.
        browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=40, beta=90, gamma=0)
        files, page_scenario = scenario_files_of(os.path.join(WEB_SCENARIOS, "turn_with_the_phone.json"))
        browser.add_script_on_new_document("window.ormalineFiles = %s;" % json.dumps(files))
        browser.navigate(ctx.base_url + f"?scenario={page_scenario}&out={PAGE_OUT}&screen={SMALL_SCREEN}")
        browser.wait_for("window.FS && FS.analyzePath(%s).exists" % json.dumps(PAGE_OUT + "/pinned.png"), 90, poll=0.5,
                         what="the photo to be pinned")
        with open(os.path.join(ctx.work, "turn-pinned.png"), "wb") as f:
            f.write(browser.read_page_file(PAGE_OUT + "/pinned.png"))
        check(logged(browser, "AR session: the view follows the device's orientation"),
              "the session never took a reading:\n" + console_text(browser)[-1500:])

        def shot(alpha, name):
            browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=alpha, beta=90, gamma=0)
            browser.evaluate("new Promise((done) => { let n = 0; const f = () => ++n < 30 ? requestAnimationFrame(f) "
                             ": done(); requestAnimationFrame(f); })", await_promise=True)
            path = os.path.join(ctx.work, name)
            browser.screenshot(path)
            with open(path, "rb") as f:
                return f.read()

        ahead = shot(40, "turn-ahead.png")
        aside = shot(130, "turn-aside.png")  # a quarter turn to the left
        back = shot(40, "turn-back.png")
        away = browser.compare_pngs(ahead, aside, CHANNEL_DIFFERENCE)
        again = browser.compare_pngs(ahead, back, CHANNEL_DIFFERENCE)
        print(f"       a quarter turn: mean {away['mean']:.2f}, {100 * away['offShare']:.1f}% off; "
              f"back: mean {again['mean']:.2f}, {100 * again['offShare']:.2f}% off", flush=True)
        check(away["offShare"] > 0.05, "the view did not turn with the phone (shots in " + ctx.work + ")")
        check(again["mean"] <= MEAN_DIFFERENCE and again["offShare"] <= OFF_SHARE,
              "turned back, the view is not as it was (shots in " + ctx.work + ")")
    finally:
        browser.close()


def load_device_tests():
    # Each group of the phone's devices keeps its browser tests in a module of its own beside this one.
    import glob
    import importlib
    for path in sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser_tests_*.py"))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])


# The tests that take longest start first, so that the others fill the time beside them.
LONG_FIRST = ("demo", "basemap", "coast", "video", "microphone", "road")


def run_one(t, ctx):
    """Runs one test here; returns whether it passed (its lines printed as it goes)."""
    t0 = time.time()
    print(f"[ RUN  ] {t.__name__}", flush=True)
    try:
        t(ctx)
        print(f"[  OK  ] {t.__name__} ({time.time() - t0:.1f} s)", flush=True)
        return True
    except Exception as e:  # noqa: BLE001 - a test's failure, whatever raised it
        detail = str(e) if isinstance(e, (AssertionError, TimeoutError)) else traceback.format_exc()
        print(f"[FAILED] {t.__name__} ({time.time() - t0:.1f} s): {detail}", flush=True)
        return False


def run_side_by_side(chosen, args, work, jobs):
    """Each test in a process of its own, jobs at a time: a test spends part of its time waiting on
    the page's clock, its servers and the browser (a gallery test keeps two cores a third busy),
    and a test beside it takes that time. Each test's lines are printed whole when it ends."""
    import concurrent.futures

    def child(t):
        command = [sys.executable, os.path.abspath(__file__), "--site", args.site, "--linux", args.linux,
                   "--exact", t.__name__, "--work", os.path.join(work, t.__name__), "-j", "1"]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return t, result.returncode == 0, result.stdout

    ordered = sorted(chosen, key=lambda t: not any(word in t.__name__ for word in LONG_FIRST))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for future in concurrent.futures.as_completed([pool.submit(child, t) for t in ordered]):
            t, passed, output = future.result()
            print(output.rstrip("\n"), flush=True)
            if not passed:
                failed.append(t.__name__)
    return failed


def main():
    load_device_tests()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "default", "host", "ormaline"))
    parser.add_argument("-k", dest="only", default=None, help="run only the tests whose name holds this")
    parser.add_argument("--exact", default=None, help="run only the test of this name")
    parser.add_argument("--work", default=None, help="the folder for the tests' files (default: a new one)")
    parser.add_argument("-j", dest="jobs", type=int, default=int(os.environ.get("BROWSER_TEST_JOBS", "2")),
                        help="tests run side by side, each in a process of its own (default 2)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "ormaline.js")):
        print(f"web tests: no web build in {args.site} (cmake --build --preset web)", file=sys.stderr)
        return 2
    work = args.work or tempfile.mkdtemp(prefix="ormaline-web-tests-")
    os.makedirs(work, exist_ok=True)
    chosen = [t for t in TESTS if (not args.only or args.only in t.__name__) and (not args.exact or args.exact == t.__name__)]
    started = time.time()
    if args.jobs > 1 and len(chosen) > 1:
        failed = run_side_by_side(chosen, args, work, args.jobs)
    else:
        ctx = Context(os.path.abspath(args.site), os.path.abspath(args.linux), work)
        failed = [t.__name__ for t in chosen if not run_one(t, ctx)]
        ctx.server.shutdown()
    if args.exact:
        return 1 if failed or not chosen else 0
    print(f"web tests: {len(chosen) - len(failed)} of {len(chosen)} passed in {time.time() - started:.0f} s"
          + (f"; failed: {', '.join(failed)}" if failed else "") + f" (screenshots in {work})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
