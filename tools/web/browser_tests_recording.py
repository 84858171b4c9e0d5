"""Recording in the page with the phone's microphone, and the storage it may still fill: a video
recorded in the page lands in the gallery with the fake microphone's beep as its sound; a microphone
the browser refuses, or has none of, is said by the app's own notice and loses nothing; the
browser's storage estimate (a tiny quota) refuses the recording with the app's low-space warning.
Chromium's fake devices (--use-fake-device-for-media-stream) stand in for the phone's."""
import base64
import json
import os
import re
import subprocess

from browser_support import SMALL_SCREEN, WEB_SCENARIOS, check, console_text, logged, origin_of, test
from scenario import play

FAKE_DEVICES = ["--use-fake-device-for-media-stream"]
GALLERY = "/home/web_user/recording-gallery"
FLAGS = {"microphone": "browser", "gallery-dir": GALLERY}
# The red of the warning sign on the "No microphone" notice, and where the sign stands in the
# scenarios' screenshots on the small screen (left, top, right, bottom): the notice box's left end,
# above the record button, whose own red is outside.
NOTICE_RED = (244, 67, 54)
NOTICE_SIGN = (45, 625, 150, 725)


def gallery_videos(browser):
    """The album's videos in the page's file system: {name: bytes}."""
    album = GALLERY + "/Ormaline"
    names = browser.evaluate("FS.analyzePath(%s).exists ? FS.readdir(%s) : []" % (json.dumps(album), json.dumps(album)))
    return {n: browser.read_page_file(f"{album}/{n}") for n in names if n.startswith("OrmalineVideo_")}


def streams(path):
    """ffprobe's streams of a file: [(codec_type, codec_name)]."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "json",
                             path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    check(result.returncode == 0, f"ffprobe cannot read {path}: {result.stderr[-500:]}")
    return [(s.get("codec_type"), s.get("codec_name")) for s in json.loads(result.stdout).get("streams", [])]


def loudest_db(path):
    """The loudest sample of the file's sound, in dB below full scale."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "info", "-i", path, "-map", "0:a:0", "-af", "volumedetect",
                             "-f", "null", "-"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    found = re.search(r"max_volume: (-?[\d.]+|-inf) dB", result.stdout)
    check(found, "ffmpeg measured no sound:\n" + result.stdout[-800:])
    return float("-inf") if found.group(1) == "-inf" else float(found.group(1))


def land_video(ctx, name, browser):
    """The one video the album holds, written into the work folder: (path, its streams)."""
    videos = gallery_videos(browser)
    check(len(videos) == 1, f"{name}: the album holds {sorted(videos)}, not one video:\n" + console_text(browser)[-2000:])
    [(file_name, data)] = videos.items()
    path = os.path.join(ctx.work, f"{name}-{file_name}")
    with open(path, "wb") as f:
        f.write(data)
    kinds = streams(path)
    container = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0",
                                path], stdout=subprocess.PIPE, text=True, timeout=60).stdout
    # The name says what the file is: a WebM never goes in as ".mp4".
    check(file_name.endswith(".webm") == ("webm" in container or "matroska" in container),
          f"{name}: {file_name} holds {container.strip()!r}")
    return path, kinds


def notice_shown(browser, out, name):
    """Whether the screenshot shows the notice's warning sign: its red fills a good part of the place."""
    with open(os.path.join(out, name), "rb") as f:
        png = base64.b64encode(f.read()).decode()
    share = browser.evaluate("""(async () => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%s), c => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const [l, t, r, b] = %s;
        const d = context.getImageData(l, t, r - l, b - t).data;
        const want = %s;
        let n = 0;
        for (let i = 0; i < d.length; i += 4)
            if (want.every((w, c) => Math.abs(d[i + c] - w) < 25)) n++;
        return n / (d.length / 4);
    })()""" % (json.dumps(png), json.dumps(NOTICE_SIGN), json.dumps(NOTICE_RED)), await_promise=True)
    return share > 0.05


# A browser that records no MP4 (Firefox) is played by hiding Chromium's MP4 types from the page.
NO_MP4 = ("const supported = MediaRecorder.isTypeSupported.bind(MediaRecorder);"
          "MediaRecorder.isTypeSupported = (t) => !t.startsWith('video/mp4') && supported(t);")


@test
def a_video_recorded_in_the_page_keeps_the_microphones_sound(ctx):
    # (what, a script the page runs first, the extension the album's file has)
    cases = [("mp4", None, ".mp4"), ("webm", NO_MP4, ".webm")]
    for what, script, extension in cases:
        browser = ctx.browser(extra_flags=FAKE_DEVICES)
        try:
            browser.call("Browser.grantPermissions", origin=origin_of(ctx.base_url), permissions=["audioCapture"])
            if script:
                browser.add_script_on_new_document(script)
            out = os.path.join(ctx.work, "record-with-sound-" + what)
            code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "record_a_video.json"), out=out,
                           flags=FLAGS, timeout=300, screen=SMALL_SCREEN)
            check(code == 0, f"{what}: the recording did not reach the album:\n" + console_text(browser)[-2500:])
            check(logged(browser, "Microphone: the browser's microphone records the video's sound"),
                  f"{what}: the browser gave no microphone:\n" + console_text(browser)[-2000:])
            recorded = logged(browser, "Recording: the browser records ")
            path, kinds = land_video(ctx, "with-sound-" + what, browser)
            print(f"       {recorded[-1] if recorded else '?'}: {os.path.basename(path)}, streams {kinds}", flush=True)
            check(path.endswith(extension), f"{what}: the album's file is {os.path.basename(path)}")
            check(any(k == "video" for k, _ in kinds), f"{what}: {path} has no video stream: {kinds}")
            check(any(k == "audio" for k, _ in kinds), f"{what}: {path} has no sound: {kinds}")
            # Chromium's fake microphone beeps: the sound is the microphone's, not silence.
            loudest = loudest_db(path)
            check(loudest > -30, f"{what}: the sound of {path} peaks at {loudest} dB: silence, not the microphone's beep")
            check(not notice_shown(browser, out, "pressed.png"),
                  f"{what}: the no-microphone notice showed with a microphone there")
            # The recording is over: the page holds the microphone no longer.
            live = browser.evaluate("!!(Module.ormalineMicrophone && Module.ormalineMicrophone.stream)")
            check(not live, f"{what}: the microphone is still held after the recording")
        finally:
            browser.close()


@test
def a_refused_or_missing_microphone_is_said_by_its_notice_and_loses_nothing(ctx):
    cases = [
        # (what, Chromium's flags, the microphone's permission, the scenario, a video lands, what the log says)
        ("refused", FAKE_DEVICES, "denied", "press_record.json", False,
         'Permission "android.permission.RECORD_AUDIO" refused'),
        ("missing", [], "granted", "record_a_video.json", True, "the video is recorded without sound"),
    ]
    problems = []
    for what, flags, setting, scenario_name, lands, line in cases:
        browser = ctx.browser(extra_flags=flags)
        try:
            browser.call("Browser.setPermission", origin=origin_of(ctx.base_url), permission={"name": "microphone"},
                         setting=setting)
            out = os.path.join(ctx.work, "microphone-" + what)
            code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, scenario_name), out=out, flags=FLAGS,
                           timeout=300, screen=SMALL_SCREEN)
            if code != 0:
                problems.append(f"{what}: the scenario failed:\n" + console_text(browser)[-1500:])
                continue
            if not logged(browser, line):
                problems.append(f"{what}: the log does not say {line!r}:\n" + console_text(browser)[-1500:])
            if notice_shown(browser, out, "before.png") or not notice_shown(browser, out, "pressed.png"):
                problems.append(f"{what}: the no-microphone notice did not come with the press (shots in {out})")
            if lands:
                path, kinds = land_video(ctx, "microphone-" + what, browser)
                if not any(k == "video" for k, _ in kinds) or any(k == "audio" for k, _ in kinds):
                    problems.append(f"{what}: {path} should be a silent video, has {kinds}")
            else:
                videos = gallery_videos(browser)
                if videos or logged(browser, "Microphone: asked the browser"):
                    problems.append(f"{what}: a refused microphone still started a recording ({sorted(videos)})")
        finally:
            browser.close()
    check(not problems, "\n".join(problems))


@test
def a_browser_quota_too_small_for_a_video_refuses_the_recording_with_the_low_space_warning(ctx):
    browser = ctx.browser()
    try:
        # Chromium answers storage.estimate() with a fixed 10 GiB quota whatever the disk holds (and
        # Storage.overrideQuotaForOrigin does not reach that answer), so the page's own estimate is
        # made to say what a nearly full phone would: 20 MiB allowed, 3 MiB used.
        browser.add_script_on_new_document(
            "Object.defineProperty(StorageManager.prototype, 'estimate', {value: () => Promise.resolve("
            "{quota: 20 * 1048576, usage: 3 * 1048576, usageDetails: {}})});")
        out = os.path.join(ctx.work, "low-space")
        # No --free-mb: the figure is the browser's estimate.
        code, _ = play(browser, ctx.base_url, os.path.join(WEB_SCENARIOS, "enter_video_mode.json"), out=out,
                       flags={"gallery-dir": GALLERY}, timeout=300, screen=SMALL_SCREEN)
        told = [int(m.group(1)) for line in logged(browser, "Disk space: the browser lets the page store ")
                for m in [re.search(r"store (\d+) MB more", line)] if m]
        check(code == 0, f"the low-space warning did not show (the app was told {told} MB):\n" +
              console_text(browser)[-2500:])
        check(told == [17], f"the app was told {told} MB free, not the estimate's 17")
        check(not gallery_videos(browser) and not logged(browser, "Recording: the browser records"),
              "a recording started with no room for it")
    finally:
        browser.close()
