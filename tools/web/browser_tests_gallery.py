"""The phone's gallery through the browser: a picture picked with the page's file chooser (Chromium's
chooser caught through the DevTools protocol and given one of the repository's test photos) is
placed in the AR view; a cancelled chooser, or the page's prompt cancelled, leaves the app as it
was; a saved photo reaches the user as a download with the album file's bytes, or goes to a share
sheet where the browser has one (a stand-in share sheet: headless Chromium on Linux shares no
files)."""
import base64
import json
import os
import time

from browser_support import (CHANNEL_DIFFERENCE, MEAN_DIFFERENCE, OFF_SHARE, SMALL_SCREEN, WEB_SCENARIOS, check, console_text,
                             logged, test)
from scenario import PAGE_OUT, ROOT, files_of

PHOTO = os.path.join(ROOT, "tests", "data", "chelsea.png")
# Where the scenarios leave the buttons the tests press with the browser's own mouse, in the small
# screen's pixels (from the top-left): the gallery button in place of the shutter, and a camera
# capture's save button left of the pin.
GALLERY_BUTTON = (270, 809)
SAVE_BUTTON = (167, 809)
# The middle 60 % of a picked landscape photo, placed in front of the camera (its frame spans
# 25..515 x 317..642 of the screen).
PICTURE_MIDDLE = (123, 382, 417, 577)
SCREEN_WIDTH, SCREEN_HEIGHT = (int(n) for n in SMALL_SCREEN.split("x"))


def start(ctx, browser, scenario_name, before=""):
    files, page_scenario = files_of(os.path.join(WEB_SCENARIOS, scenario_name))
    browser.add_script_on_new_document("window.ormalineFiles = %s;%s" % (json.dumps(files), before))
    browser.navigate(ctx.base_url + f"?scenario={page_scenario}&out={PAGE_OUT}&screen={SMALL_SCREEN}")


def page_file(browser, name, timeout):
    path = f"{PAGE_OUT}/{name}"
    browser.wait_for("window.FS && FS.analyzePath(%s).exists" % json.dumps(path), timeout, poll=0.5,
                     what=f"the scenario's {name}")
    return browser.read_page_file(path)


def scenario_ended(browser, timeout):
    try:
        run = browser.wait_for("window.ormalineRun && window.ormalineRun.state === 'ended' && window.ormalineRun",
                               timeout, poll=0.5, what="the scenario to end")
    except TimeoutError as e:
        raise AssertionError(f"{e}:\n" + console_text(browser)[-2500:]) from None
    check(run["exitCode"] == 0, f"the scenario failed (exit code {run['exitCode']}):\n" + console_text(browser)[-2500:])


def on_page(browser, point):
    """A point of the app's screen on the page, where the page's input puts it back."""
    left, top, width, height = browser.evaluate(
        "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height]; })()")
    return left + point[0] / SCREEN_WIDTH * width, top + point[1] / SCREEN_HEIGHT * height


def mouse_click(browser, x, y):
    """The browser's own mouse: a click that gives the page the user's activation."""
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=1, clickCount=1)
        time.sleep(0.1)


def scripted_click(browser, x, y):
    """Mouse events made by the page's own script: the app hears a tap, the browser grants nothing."""
    browser.evaluate("""(() => {
        const canvas = document.getElementById('canvas');
        const at = {clientX: %f, clientY: %f, button: 0, buttons: 1, bubbles: true};
        canvas.dispatchEvent(new MouseEvent('mousedown', at));
        setTimeout(() => canvas.dispatchEvent(new MouseEvent('mouseup', {...at, buttons: 0})), 100);
    })()""" % (x, y))


def click_element(browser, element_id):
    x, y = browser.evaluate("(() => { const r = document.getElementById(%s).getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(element_id))
    mouse_click(browser, x, y)


def wait_for_event(browser, method, timeout):
    deadline = time.time() + timeout
    while True:
        for event in browser.events:
            if event.get("method") == method:
                browser.events.remove(event)
                return event["params"]
        check(time.time() < deadline, f"no {method} within {timeout} s:\n" + console_text(browser)[-2000:])
        browser.evaluate("1")  # takes in the events sent meanwhile
        time.sleep(0.2)


PROMPT_SHOWN = ("(() => { const p = document.getElementById('ormaline-pick-prompt');"
                " return !!p && getComputedStyle(p).display !== 'none'; })()")


def prompt_shown(browser):
    return browser.evaluate(PROMPT_SHOWN)


def open_the_chooser(ctx, browser, way):
    """Presses the gallery button the way the case says; the chooser's input element, caught."""
    browser.call("Page.setInterceptFileChooserDialog", enabled=True)
    shot = page_file(browser, "gallery-button.png", 180)
    at = on_page(browser, GALLERY_BUTTON)
    if way == "tap":
        mouse_click(browser, *at)
    else:
        scripted_click(browser, *at)
        browser.wait_for(PROMPT_SHOWN, 30, what="the page's prompt")
        browser.screenshot(os.path.join(ctx.work, "pick-prompt.png"))
    return shot


PICK_WAYS = [
    # (case, how the gallery button is pressed, what the picker says)
    ("a tap on the gallery button", "tap", "Gallery: the browser's file chooser is open"),
    ("a tap the browser gave no activation, then the page's prompt", "script",
     "Gallery: the page asks for a tap to open the file chooser"),
]


@test
def a_picture_chosen_in_the_browsers_file_chooser_is_placed_in_the_ar_view(ctx):
    problems = []
    size = os.path.getsize(PHOTO)
    for case, way, line in PICK_WAYS:
        browser = ctx.browser()
        try:
            start(ctx, browser, "pick_with_the_browsers_chooser.json")
            before = open_the_chooser(ctx, browser, way)
            if way == "script":
                click_element(browser, "ormaline-pick-choose")
            chooser = wait_for_event(browser, "Page.fileChooserOpened", 60)
            check(chooser.get("mode") == "selectSingle", f"the chooser takes {chooser.get('mode')}")
            accept = browser.evaluate("document.getElementById('ormaline-pick').accept")
            check(accept == "image/*", f"the chooser offers {accept!r}, not images")
            browser.call("DOM.setFileInputFiles", files=[PHOTO], backendNodeId=chooser["backendNodeId"])
            scenario_ended(browser, 180)
            picked = page_file(browser, "picked.png", 5)
            slug = case.split(",")[0].replace(" ", "-")
            with open(os.path.join(ctx.work, f"picked-{slug}.png"), "wb") as f:
                f.write(picked)
            said = logged(browser, 'Gallery: picked "/tmp/ormaline-picks/picture-')
            if not logged(browser, line):
                problems.append(f"{case}: the picker never said {line!r}")
            elif not said or f"({size} bytes from the browser's file chooser)" not in said[-1]:
                problems.append(f"{case}: the pick was not the photo's {size} bytes: {said}")
            elif not logged(browser, 'Path "/tmp/ormaline-picks/picture-'):
                problems.append(f"{case}: the app was not handed the copy's path")
            elif logged(browser, "cannot load the image") or logged(browser, "cannot be opened"):
                problems.append(f"{case}: the app could not open the picked photo")
            else:
                # The middle of the photo hangs where the wall was, in the photo's colours.
                with open(PHOTO, "rb") as f:
                    photo = mean_colour(browser, f.read(), (0.2, 0.2, 0.8, 0.8))
                shown = mean_colour(browser, picked, PICTURE_MIDDLE)
                wall = mean_colour(browser, before, PICTURE_MIDDLE)
                off = max(abs(a - b) for a, b in zip(photo, shown))
                print(f"       {case}: the middle shows {shown} (the photo's {photo}, the wall's {wall})", flush=True)
                if off > 12 or max(abs(a - b) for a, b in zip(photo, wall)) <= 12:
                    problems.append(f"{case}: the middle of the screen is {shown} (before: {wall}), not the "
                                    f"photo's {photo}")
            check(not prompt_shown(browser), "the page's prompt is still shown")
        except (AssertionError, TimeoutError) as e:
            problems.append(f"{case}: {e}")
        finally:
            browser.close()
    check(not problems, "\n".join(problems) + f"\n(screenshots in {ctx.work})")


def mean_colour(browser, png, box):
    """The mean RGB of a picture's box (left, top, right, bottom: pixels, or fractions when all are
    at most 1)."""
    return browser.evaluate("""(async () => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%s), c => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        let [l, t, r, b] = %s;
        if (Math.max(l, t, r, b) <= 1) [l, t, r, b] = [l * bitmap.width, t * bitmap.height, r * bitmap.width, b * bitmap.height];
        const d = context.getImageData(Math.round(l), Math.round(t), Math.round(r - l), Math.round(b - t)).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < d.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += d[i + c];
        return sum.map((v) => Math.round(v / (d.length / 4)));
    })()""" % (json.dumps(base64.b64encode(png).decode()), json.dumps(list(box))), await_promise=True)


CANCEL_WAYS = [
    # (case, how the gallery button is pressed, how the pick is given up)
    ("the chooser closed without a file", "tap", "chooser"),
    ("the page's prompt cancelled", "script", "prompt"),
]


@test
def a_cancelled_pick_leaves_the_app_as_it_was(ctx):
    problems = []
    for case, way, how in CANCEL_WAYS:
        browser = ctx.browser()
        try:
            start(ctx, browser, "cancel_the_browsers_chooser.json")
            before = open_the_chooser(ctx, browser, way)
            if how == "prompt":
                click_element(browser, "ormaline-pick-cancel")
            else:
                chooser = wait_for_event(browser, "Page.fileChooserOpened", 60)
                # The protocol closes a caught chooser only by giving it files: the input hears the
                # "cancel" the browser sends when the user closes the chooser without one.
                node = browser.call("DOM.resolveNode", backendNodeId=chooser["backendNodeId"])["object"]
                browser.call("Runtime.callFunctionOn", objectId=node["objectId"],
                             functionDeclaration="function () { this.dispatchEvent(new Event('cancel')); }")
            scenario_ended(browser, 180)  # its expectations: no picture previewed, the gallery button still there
            after = page_file(browser, "after-cancel.png", 5)
            with open(os.path.join(ctx.work, f"after-cancel-{how}.png"), "wb") as f:
                f.write(after)
            same = browser.compare_pngs(before, after, CHANNEL_DIFFERENCE)
            if logged(browser, "Gallery: picked"):
                problems.append(f"{case}: something was picked")
            elif same["mean"] > MEAN_DIFFERENCE or same["offShare"] > OFF_SHARE:
                problems.append(f"{case}: the screen changed (mean {same['mean']:.2f}, "
                                f"{100 * same['offShare']:.2f}% off)")
            elif prompt_shown(browser):
                problems.append(f"{case}: the page's prompt is still shown")
        except (AssertionError, TimeoutError) as e:
            problems.append(f"{case}: {e}")
        finally:
            browser.close()
    check(not problems, "\n".join(problems) + f"\n(screenshots in {ctx.work})")


# A share sheet where the headless browser has none, as a phone's behaves: it takes files only
# while the page has the user's activation, and it may be closed without sharing.
SHARE_SHEET = """
window.ormalineShared = [];
navigator.canShare = (data) => !!(data && data.files && data.files.length &&
                                   data.files.every((f) => /^(image|video)[/]/.test(f.type)));
navigator.share = async (data) => {
  if (!navigator.userActivation.isActive) throw new DOMException('no user activation', 'NotAllowedError');
  const f = data.files[0], bytes = new Uint8Array(await f.arrayBuffer());
  let s = '';
  for (let i = 0; i < bytes.length; i += 32768) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  window.ormalineShared.push({name: f.name, type: f.type, data: btoa(s)});
  if (%s) throw new DOMException('Share canceled', 'AbortError');
};
"""

SAVE_WAYS = [
    # (case, the share sheet's stand-in: None, "share" or "close"; what the log says)
    ("a browser that shares no files downloads it", None, '" downloaded'),
    ("a phone's share sheet takes it", "share", '" handed to the share sheet'),
    ("a closed share sheet leaves it in the album", "close", "stays in the page's album only"),
]


@test
def a_saved_photo_reaches_the_user_as_a_download_or_through_the_share_sheet(ctx):
    problems = []
    for case, sheet, line in SAVE_WAYS:
        browser = ctx.browser()
        try:
            downloads = os.path.join(ctx.work, "downloads-" + (sheet or "none"))
            os.makedirs(downloads, exist_ok=True)
            browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
            start(ctx, browser, "save_a_photo_from_the_browser.json",
                  SHARE_SHEET % ("true" if sheet == "close" else "false") if sheet else "")
            page_file(browser, "capture-preview.png", 180)
            mouse_click(browser, *on_page(browser, SAVE_BUTTON))
            scenario_ended(browser, 180)
            saved = logged(browser, 'Gallery: saved image "')
            check(saved, "the photo was not saved in the page's album:\n" + console_text(browser)[-2000:])
            album_path = saved[-1].split('Gallery: saved image "', 1)[1].rsplit('"', 1)[0]
            name = os.path.basename(album_path)
            album = browser.read_page_file(album_path)  # the album keeps it, whatever the user did
            check(logged(browser, line), f"the log does not say {line!r}:\n" + console_text(browser)[-2000:])
            time.sleep(1)
            browser.evaluate("1")  # takes in the events sent meanwhile
            began = [e["params"] for e in browser.events if e.get("method") == "Browser.downloadWillBegin"]
            if sheet is None:
                check(len(began) == 1 and began[0]["suggestedFilename"] == name,
                      f"downloads {[b.get('suggestedFilename') for b in began]}, not {name!r}")
                deadline = time.time() + 30
                while not any(e.get("method") == "Browser.downloadProgress" and e["params"]["state"] == "completed"
                              for e in browser.events):
                    check(time.time() < deadline, "the download did not complete")
                    browser.evaluate("1")
                    time.sleep(0.2)
                with open(os.path.join(downloads, name), "rb") as f:
                    handed = f.read()
            else:
                check(not began, f"{case}: a download began as well: {began}")
                shared = browser.evaluate("window.ormalineShared")
                check(len(shared) == 1 and shared[0]["name"] == name and shared[0]["type"] == "image/jpeg",
                      f"the share sheet got {[(s['name'], s['type']) for s in shared]}, not {name!r} as a JPEG")
                handed = base64.b64decode(shared[0]["data"])
            check(handed == album, f"the {len(handed)} bytes handed over are not the album's {len(album)}")
            size = browser.evaluate("""(async () => {
                const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%s), c => c.charCodeAt(0))],
                                                                {type: 'image/jpeg'}));
                return [bitmap.width, bitmap.height];
            })()""" % json.dumps(base64.b64encode(handed).decode()), await_promise=True)
            check(handed[:3] == b"\xff\xd8\xff" and size == [SCREEN_WIDTH, SCREEN_HEIGHT],
                  f"what was handed over is no {SMALL_SCREEN} JPEG ({size}, starts {handed[:4]!r})")
        except (AssertionError, TimeoutError) as e:
            problems.append(f"{case}: {e}")
        finally:
            browser.close()
    check(not problems, "\n".join(problems))
