"""The road of one photo on a phone, in one browser profile: the fake camera's picture is taken and
pinned where the browser says the phone is, turning the phone away and back leaves the photo where
it hangs, a reload finds it again at its pose, the map shows its pin there, and a video recorded
afterwards lands in the album with a picture and the microphone's sound."""
import json
import os

from browser_support import (CHANNEL_DIFFERENCE, MEAN_DIFFERENCE, OFF_SHARE, SMALL_SCREEN, WEB_SCENARIOS, check,
                             console_text, logged, origin_of, test)
from browser_tests_camera import fake_camera
from browser_tests_recording import GALLERY, land_video
from scenario import PAGE_OUT, files_of, play

LONDON = dict(latitude=51.5007, longitude=-0.1246, accuracy=7)
FLAGS = {"location": "browser", "microphone": "browser", "gallery-dir": GALLERY}


def turn_to(browser, alpha):
    browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=alpha, beta=90, gamma=0)
    browser.evaluate("new Promise((done) => { let n = 0; const f = () => ++n < 30 ? requestAnimationFrame(f) "
                     ": done(); requestAnimationFrame(f); })", await_promise=True)


def screenshot(browser, path):
    browser.screenshot(path)
    with open(path, "rb") as f:
        return f.read()


@test
def the_road_of_one_photo_on_a_phone(ctx):
    browser = ctx.browser(540, 960, extra_flags=fake_camera(ctx))
    try:
        browser.call("Browser.grantPermissions", origin=origin_of(ctx.base_url),
                     permissions=["videoCapture", "audioCapture", "geolocation", "sensors"])
        browser.call("Emulation.setGeolocationOverride", **LONDON)
        browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=40, beta=90, gamma=0)

        # Taken and pinned with the phone's camera where the browser puts the phone; the scenario
        # then waits while the phone turns.
        files, page_scenario = files_of(os.path.join(WEB_SCENARIOS, "road_pin_with_the_phone.json"))
        browser.add_script_on_new_document("window.ormalineFiles = %s;" % json.dumps(files))
        query = "&".join(f"{k}={v}" for k, v in FLAGS.items())
        browser.navigate(ctx.base_url + f"?scenario={page_scenario}&out={PAGE_OUT}&screen={SMALL_SCREEN}&{query}")
        browser.wait_for("window.FS && FS.analyzePath(%s).exists" % json.dumps(PAGE_OUT + "/pinned.png"), 180,
                         poll=0.5, what="the photo to be pinned")
        fixes = [line for line in logged(browser, "Location: ") if line.split("Location: ", 1)[1][:1] in "-0123456789"]
        check(fixes and fixes[-1].split("Location: ", 1)[1].split()[:2] == ["51.5007", "-0.1246"],
              "the photo was not taken where the browser says the phone is:\n" + console_text(browser)[-2000:])
        pinned = browser.read_page_file(PAGE_OUT + "/pinned.png")  # the app's own screenshot, as restored.png is
        ahead = screenshot(browser, os.path.join(ctx.work, "road-ahead.png"))
        turn_to(browser, 130)
        aside = screenshot(browser, os.path.join(ctx.work, "road-aside.png"))
        turn_to(browser, 40)
        back = screenshot(browser, os.path.join(ctx.work, "road-back.png"))
        away = browser.compare_pngs(ahead, aside, CHANNEL_DIFFERENCE)
        again = browser.compare_pngs(ahead, back, CHANNEL_DIFFERENCE)
        print(f"       turned away: {100 * away['offShare']:.1f}% off; back: mean {again['mean']:.2f}", flush=True)
        check(away["offShare"] > 0.05, "the view did not turn with the phone (shots in " + ctx.work + ")")
        # The camera's picture is live (the same looping clip): what must stay is where the photo hangs.
        check(again["mean"] <= 4 * MEAN_DIFFERENCE and again["offShare"] <= 4 * OFF_SHARE,
              "turned back, the photo is not where it hung (shots in " + ctx.work + ")")

        # The next visit: the photo found again at its pose, its pin on the map, and a video.
        browser.navigate("about:blank")
        browser.wait_for("document.readyState === 'complete'", 30)
        out = os.path.join(ctx.work, "road-again")
        code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "road_come_back.json"), out=out,
                       flags=FLAGS, timeout=400, screen=SMALL_SCREEN)
        check(code == 0, "the next visit did not find the photo, its pin or its video:\n" + console_text(browser)[-2500:])
        with open(os.path.join(out, "restored.png"), "rb") as f:
            restored = browser.compare_pngs(pinned, f.read(), CHANNEL_DIFFERENCE)
        print(f"       restored: mean {restored['mean']:.2f}, {100 * restored['offShare']:.2f}% off", flush=True)
        check(restored["mean"] <= 4 * MEAN_DIFFERENCE and restored["offShare"] <= 4 * OFF_SHARE,
              "the restored photo does not hang where it was pinned (shots in " + ctx.work + ")")
        # The map's pin was waited for in the scenario ({"until": {"pins": 1}}); its screenshot is kept.
        check(os.path.isfile(os.path.join(out, "map.png")), "no screenshot of the map with the photo's pin")
        path, kinds = land_video(ctx, "road", browser)
        check(any(k == "video" for k, _ in kinds) and any(k == "audio" for k, _ in kinds),
              f"the video {path} has streams {kinds}, not a picture and sound")
    finally:
        browser.close()
