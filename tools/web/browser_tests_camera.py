"""The phone's cameras in the browser: Chromium's fake camera plays one of the tests' photos (a .y4m
made from it here), and the AR view, the selfie camera's feed, a photo and a selfie taken and pinned,
a refused camera and a browser without any camera are checked against what the user must see."""
import json
import os
import subprocess

from browser_support import SMALL_SCREEN, WEB_SCENARIOS, check, console_text, logged, origin_of, test
from scenario import PAGE_OUT, ROOT, play

# A landscape photo of strong, uneven colours (a red cup on brown wood): on a portrait screen the
# view shows its middle, and a picture upside down or mirrored is far from it.
SOURCE_PHOTO = os.path.join(ROOT, "tests", "data", "coffee.png")
# The tests' screen, and the AR view between the HUD's top bar and its shutter in its screenshots
# (rows from the top).
W, H = (int(n) for n in SMALL_SCREEN.split("x"))
VIEW_ROWS = (210, 625)
# Per channel, on average: the camera's picture went through YUV 4:2:0 and two scalings.
MEAN_DIFFERENCE = 18


def fake_camera(ctx):
    """The source photo as a short .y4m clip, Chromium's fake camera looping it (made once per run)."""
    path = os.path.join(ctx.work, "fake-camera.y4m")
    if not os.path.isfile(path):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", SOURCE_PHOTO, "-t", "2", "-r", "15",
                        "-pix_fmt", "yuv420p", path], check=True)
    return ["--use-fake-device-for-media-stream", f"--use-file-for-fake-video-capture={path}"]


def rgb_of(path_or_png, width, height, cover=False, mirrored=False):
    """An image's RGB bytes at width x height: scaled to cover that shape and cut around its middle
    (as the AR view shows a camera's picture) when cover, else scaled to it (a kept photo may be
    larger than the screen); mirrored left to right (as the selfie camera's picture is shown) when
    mirrored."""
    filters = [f"scale={width}:{height}:force_original_aspect_ratio=increase,crop={width}:{height}" if cover
               else f"scale={width}:{height}"]
    if mirrored:
        filters.append("hflip")
    scale = ["-vf", ",".join(filters)]
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path_or_png, *scale, "-f", "rawvideo", "-pix_fmt", "rgb24",
                             "-"], stdout=subprocess.PIPE, check=True)
    check(len(result.stdout) == width * height * 3, f"{path_or_png} is not {width} x {height}")
    return result.stdout


def mean_difference(a, b, width, rows, flip_b=False):
    """The mean difference per channel between two RGB images over a band of rows, on a sparse grid;
    with flip_b, against b upside down."""
    total = n = 0
    height = len(a) // (width * 3)
    for y in range(rows[0], rows[1], 6):
        yb = height - 1 - y if flip_b else y
        for x in range(0, width, 6):
            i, j = (y * width + x) * 3, (yb * width + x) * 3
            total += abs(a[i] - b[j]) + abs(a[i + 1] - b[j + 1]) + abs(a[i + 2] - b[j + 2])
            n += 3
    return total / n


def check_shows_the_photo(path, what, rows, mirrored=False):
    """The picture at path (at the screen's shape) shows the source photo as the view frames it, the right way
    up (and mirrored, for the selfie camera, or not)."""
    shown = rgb_of(path, W, H)
    expected = rgb_of(SOURCE_PHOTO, W, H, cover=True, mirrored=mirrored)
    same = mean_difference(shown, expected, W, rows)
    wrong = {"upside down": mean_difference(shown, expected, W, rows, flip_b=True),
             "mirrored" if not mirrored else "not mirrored":
                 mean_difference(shown, rgb_of(SOURCE_PHOTO, W, H, cover=True, mirrored=not mirrored), W, rows)}
    others = ", ".join(f"{d:.1f} from it {how}" for how, d in wrong.items())
    print(f"       {what}: mean difference {same:.1f} from the camera's photo ({others})", flush=True)
    check(same <= MEAN_DIFFERENCE and all(same * 2 < d for d in wrong.values()),
          f"{what} ({path}) does not show the camera's picture: mean difference {same:.1f} ({others})")


def shows_the_photo_mirrored(path):
    """Whether the picture at path (at the screen's shape) is nearer the source photo mirrored than as it is."""
    shown = rgb_of(path, W, H)
    plain, mirrored = (mean_difference(shown, rgb_of(SOURCE_PHOTO, W, H, cover=True, mirrored=m), W, (0, H))
                       for m in (False, True))
    return mirrored < plain


def grant_camera(browser, ctx):
    browser.call("Browser.grantPermissions", origin=origin_of(ctx.base_url), permissions=["videoCapture"])


def pinned_photo_files(browser):
    """The photos the app keeps (one PNG per photo, by its uid) anywhere in its data folder."""
    return browser.evaluate("""(() => {
        const found = [];
        const walk = (dir) => {
            for (const name of FS.readdir(dir)) {
                if (name === '.' || name === '..') continue;
                const path = dir + '/' + name;
                if (path === %s) continue;
                const mode = FS.stat(path).mode;
                if (FS.isDir(mode)) walk(path);
                else if (name.endsWith('.png') && !name.endsWith('.thumb.png')) found.push(path);
            }
        };
        walk('/home/web_user');
        return found;
    })()""" % json.dumps(PAGE_OUT))


@test
def the_phones_cameras_are_the_views_and_the_pinned_photos(ctx):
    browser = ctx.browser(540, 960, extra_flags=fake_camera(ctx))
    try:
        grant_camera(browser, ctx)
        out = os.path.join(ctx.work, "phones-camera")
        # No --camera: the device's camera is the web host's default.
        code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "pin_a_photo_of_the_phones_camera.json"),
                       out=out, timeout=300, screen=SMALL_SCREEN)
        check(code == 0, "the photo of the camera was not pinned:\n" + console_text(browser)[-2500:])
        check(logged(browser, "Back camera: the browser's camera delivers 600 x 400"),
              "the camera's picture is not the fake camera's size:\n" + console_text(browser)[-2000:])
        check_shows_the_photo(os.path.join(out, "camera.png"), "the AR view", VIEW_ROWS)
        # The photo of the back camera and the selfie, each kept as the user framed it: the selfie
        # mirrored, as its feed showed it.
        photos = pinned_photo_files(browser)
        check(len(photos) == 2, f"the app keeps {photos}, not two photos")
        check(logged(browser, "Front camera: the browser's camera delivers 600 x 400"),
              "the selfie camera did not film:\n" + console_text(browser)[-2000:])
        check_shows_the_photo(os.path.join(out, "selfie-feed.png"), "the selfie camera's feed", VIEW_ROWS, mirrored=True)
        kept = []
        for i, photo in enumerate(photos):
            kept.append(os.path.join(out, f"kept-photo-{i}.png"))
            with open(kept[-1], "wb") as f:
                f.write(browser.read_page_file(photo))
        mirrored = [shows_the_photo_mirrored(path) for path in kept]
        check(sorted(mirrored) == [False, True], f"the kept photos are not one plain and one mirrored ({kept})")
        check_shows_the_photo(kept[mirrored.index(False)], "the pinned photo", (0, H))
        check_shows_the_photo(kept[mirrored.index(True)], "the pinned selfie", (0, H), mirrored=True)
        # Chromium's fake camera has no light: the flash is the state and its log lines, as on a
        # desktop, and the photo is taken all the same.
        check(logged(browser, "Torch on") and logged(browser, "Torch off"),
              "the flash did not switch the torch:\n" + console_text(browser)[-2000:])
        check(logged(browser, "Torch: the back camera has no light the browser can switch"),
              "the torch did not say it is unavailable:\n" + console_text(browser)[-2000:])
    finally:
        browser.close()


@test
def a_refused_camera_shows_the_notice_not_a_black_screen(ctx):
    browser = ctx.browser(540, 960, extra_flags=fake_camera(ctx))
    try:
        browser.call("Browser.setPermission", origin=origin_of(ctx.base_url), permission={"name": "camera"},
                     setting="denied")
        out = os.path.join(ctx.work, "camera-refused")
        code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "the_camera_is_refused.json"), out=out,
                       timeout=180, screen=SMALL_SCREEN)
        check(code == 0, "no notice showed:\n" + console_text(browser)[-2500:])
        check(logged(browser, "Back camera: the user refused the page the camera (\"NotAllowedError\""),
              "the log does not say the camera was refused:\n" + console_text(browser)[-2000:])
        shot = os.path.join(out, "notice.png")
        check(os.path.isfile(shot), "no screenshot of the notice")
        # The HUD is up over the empty view, the notice's banner (the app's own, its red warning
        # disc) in it: the white shutter and the red disc are on the screen, not a black page.
        pixels = rgb_of(shot, W, H)
        samples = range(0, len(pixels), 3 * 7)
        red = sum(1 for i in samples if pixels[i] > 180 and pixels[i + 1] < 90 and pixels[i + 2] < 90)
        white = sum(1 for i in samples if min(pixels[i:i + 3]) > 230)
        print(f"       {red} red and {white} white pixels of {len(samples)} sampled", flush=True)
        check(red > 75, f"the notice's red disc is not on the screen ({shot})")
        check(white > 250, f"the HUD is not on the screen ({shot})")
    finally:
        browser.close()


@test
def without_any_camera_the_back_camera_films_the_rendered_place(ctx):
    shots = {}
    for what, flags in (("no camera", {}), ("the rendered place", {"camera": "world"})):
        # No fake device: headless Chromium has no camera at all.
        browser = ctx.browser(540, 960)
        try:
            grant_camera(browser, ctx)
            out = os.path.join(ctx.work, "no-camera-" + what.replace(" ", "-"))
            code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "look_through_the_back_camera.json"),
                           out=out, flags=flags, timeout=180, screen=SMALL_SCREEN)
            check(code == 0, f"{what}: the view did not come up:\n" + console_text(browser)[-2500:])
            if not flags:
                check(logged(browser, "Back camera: the browser has no camera (\"NotFoundError\"")
                      and logged(browser, "filming the rendered place instead"),
                      "the log does not say the browser has no camera:\n" + console_text(browser)[-2000:])
            with open(os.path.join(out, "place.png"), "rb") as f:
                shots[what] = f.read()
        finally:
            browser.close()
    viewer = ctx.browser(540, 960)
    try:
        r = viewer.compare_pngs(shots["no camera"], shots["the rendered place"], 40)
    finally:
        viewer.close()
    print(f"       against --camera world: mean {r['mean']:.2f}, {100 * r['offShare']:.2f}% off", flush=True)
    check(r["mean"] <= 1.5 and r["offShare"] <= 0.005,
          "without a camera the view is not the rendered place (shots in " + ctx.work + ")")
