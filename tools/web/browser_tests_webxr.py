"""The web AR session's choice between WebXR's immersive AR and the device's orientation. No headless
browser has an AR device: Chromium as it is offers no immersive AR (the orientation session is
chosen, and says why), and a WebXR that a script puts in place before the page loads stands for a
phone: one whose browser offers the session and refuses it when asked (as on a phone without ARCore),
and one whose session delivers viewer poses through its animation frames into a layer whose
framebuffer is the canvas's own."""
import json
import os

from browser_support import (CHANNEL_DIFFERENCE, MEAN_DIFFERENCE, OFF_SHARE, SMALL_SCREEN, WEB_SCENARIOS, check, console_text,
                             logged, test, wait_for_line)
from scenario import PAGE_OUT
from scenario import files_of as scenario_files_of

# A stand-in for a phone's WebXR: navigator.xr offers immersive AR; asked for a session it refuses
# (NotSupportedError) or gives one whose animation frames are the page's, with the viewer at
# window.fakeXr.pose (metres in WebXR's local space, looking along -z) and a 60-degree projection.
FAKE_WEBXR = """(() => {
  const refuse = %s;
  const fake = window.fakeXr = {pose: {x: 0, y: 0, z: 0}, requests: [], frames: 0, session: null};
  const f = 1 / Math.tan(Math.PI / 6), near = 0.1, far = 1000;
  const projection = (aspect) => new Float32Array([f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                                                   0, 0, 2 * far * near / (near - far), 0]);
  class FakeSession extends EventTarget {
    constructor() {
      super();
      this.renderState = {baseLayer: null};
      this.enabledFeatures = ["local"];
    }
    updateRenderState(state) { Object.assign(this.renderState, state); }
    requestReferenceSpace(type) { return Promise.resolve({type}); }
    requestAnimationFrame(callback) {
      return window.requestAnimationFrame((time) => {
        if (fake.session !== this) return;
        fake.frames++;
        const layer = this.renderState.baseLayer;
        const aspect = layer ? layer.gl.drawingBufferWidth / layer.gl.drawingBufferHeight : 1;
        callback(time, {session: this, getViewerPose: () => {
          const p = fake.pose;
          const transform = {position: {x: p.x, y: p.y, z: p.z, w: 1}, orientation: {x: 0, y: 0, z: 0, w: 1}};
          return {transform, views: [{eye: "none", transform, projectionMatrix: projection(aspect)}]};
        }});
      });
    }
    end() {
      fake.session = null;
      this.dispatchEvent(new Event("end"));
      return Promise.resolve();
    }
  }
  Object.defineProperty(navigator, "xr", {configurable: true, value: {
    isSessionSupported: (mode) => Promise.resolve(mode === "immersive-ar"),
    requestSession: (mode, init) => {
      fake.requests.push({mode, init: JSON.parse(JSON.stringify(init))});
      if (refuse)
        return Promise.reject(new DOMException("The specified session configuration is not supported.", "NotSupportedError"));
      return Promise.resolve(fake.session = new FakeSession());
    },
  }});
  window.XRWebGLLayer = class {
    constructor(session, gl, options) { this.gl = gl; fake.layerOptions = options; }
    get framebuffer() { return null; }
    getViewport() { return {x: 0, y: 0, width: this.gl.drawingBufferWidth, height: this.gl.drawingBufferHeight}; }
  };
  WebGL2RenderingContext.prototype.makeXRCompatible = function () { return Promise.resolve(); };
})();"""


def open_pinned_photo(ctx, browser, fake=None):
    """The page with a photo pinned 1.5 m ahead of the view, the phone upright facing the horizon."""
    browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=40, beta=90, gamma=0)
    if fake is not None:
        browser.add_script_on_new_document(FAKE_WEBXR % json.dumps(fake == "refuse"))
    files, page_scenario = scenario_files_of(os.path.join(WEB_SCENARIOS, "turn_with_the_phone.json"))
    browser.add_script_on_new_document("window.ormalineFiles = %s;" % json.dumps(files))
    browser.navigate(ctx.base_url + f"?scenario={page_scenario}&out={PAGE_OUT}&screen={SMALL_SCREEN}")
    browser.wait_for("window.FS && FS.analyzePath(%s).exists" % json.dumps(PAGE_OUT + "/pinned.png"), 90, poll=0.5,
                     what="the photo to be pinned")


def tap_the_page(browser):
    """A user's tap the app does not see as a touch (off the canvas): the gesture a session needs."""
    browser.evaluate("""(() => { const spot = document.createElement('div'); spot.id = 'tap-spot';
        spot.style.cssText = 'position:fixed;left:0;top:0;width:8px;height:8px;z-index:10';
        document.body.appendChild(spot); })()""")
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=4, y=4, button="left", clickCount=1)


def shot(ctx, browser, name, alpha=None, pose=None):
    if alpha is not None:
        browser.call("DeviceOrientation.setDeviceOrientationOverride", alpha=alpha, beta=90, gamma=0)
    if pose is not None:
        browser.evaluate("window.fakeXr.pose = %s" % json.dumps(pose))
    browser.evaluate("new Promise((done) => { let n = 0; const f = () => ++n < 30 ? requestAnimationFrame(f) "
                     ": done(); requestAnimationFrame(f); })", await_promise=True)
    path = os.path.join(ctx.work, name)
    browser.screenshot(path)
    with open(path, "rb") as f:
        return f.read()


def lit_part(browser, png, top, bottom):
    """Where the lit pixels of a band of a screenshot are (rows top to bottom, CSS pixels): their mean
    x and how many there are. In the session the view is clear but for what the app draws (the
    pinned photo, the HUD above and below the band)."""
    return browser.evaluate("""(async () => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(%s), c => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const d = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let sx = 0, n = 0;
        for (let y = %d; y < %d; y++)
          for (let x = 0; x < bitmap.width; x++) {
            const i = (y * bitmap.width + x) * 4;
            if (d[i] + d[i + 1] + d[i + 2] > 120) { sx += x; n++; }
          }
        return {x: n ? sx / n : null, count: n};
    })()""" % (json.dumps(__import__("base64").b64encode(png).decode()), top, bottom), await_promise=True)


def check_turning_turns_the_view(ctx, browser, prefix):
    ahead = shot(ctx, browser, prefix + "-ahead.png", alpha=40)
    aside = shot(ctx, browser, prefix + "-aside.png", alpha=130)
    away = browser.compare_pngs(ahead, aside, CHANNEL_DIFFERENCE)
    print(f"       a quarter turn: mean {away['mean']:.2f}, {100 * away['offShare']:.1f}% off", flush=True)
    check(away["offShare"] > 0.05, "the view did not turn with the phone (shots in " + ctx.work + ")")


@test
def without_immersive_ar_the_orientation_session_turns_the_view_and_says_why(ctx):
    browser = ctx.browser()
    try:
        open_pinned_photo(ctx, browser)
        reasons = logged(browser, "AR session: no WebXR (")
        check(reasons and reasons[0].endswith("; the view follows the device's orientation"),
              "no line says why the orientation session was chosen:\n" + console_text(browser)[-1500:])
        print("       " + reasons[0], flush=True)
        check(not logged(browser, "immersive AR started"), "a WebXR session started without a device")
        check_turning_turns_the_view(ctx, browser, "no-xr")
    finally:
        browser.close()


@test
def a_phone_whose_browser_refuses_the_ar_session_falls_back_to_the_orientation(ctx):
    browser = ctx.browser()
    try:
        open_pinned_photo(ctx, browser, fake="refuse")
        wait_for_line(browser, "AR session: the browser offers WebXR's immersive AR; the first tap starts it", 10)
        check(not browser.evaluate("window.fakeXr.requests.length"), "the session was asked for before a tap")
        tap_the_page(browser)
        wait_for_line(browser, "AR session: no WebXR (the browser refused the immersive AR session: "
                               "\"NotSupportedError: The specified session configuration is not supported.\"); "
                               "the view follows the device's orientation", 10)
        requests = browser.evaluate("window.fakeXr.requests")
        check(len(requests) == 1 and requests[0]["mode"] == "immersive-ar", f"asked for {requests}")
        init = requests[0]["init"]
        check(init.get("requiredFeatures") == ["local"] and
              init.get("optionalFeatures") == ["camera-access", "dom-overlay", "hit-test"], f"asked with {init}")
        tap_the_page(browser)
        check(len(browser.evaluate("window.fakeXr.requests")) == 1, "a refused session is asked for again")
        check_turning_turns_the_view(ctx, browser, "refused-xr")
    finally:
        browser.close()


@test
def in_a_webxr_session_walking_moves_the_view_and_its_end_gives_the_view_back_to_the_orientation(ctx):
    browser = ctx.browser()
    try:
        open_pinned_photo(ctx, browser, fake="session")
        wait_for_line(browser, "AR session: the browser offers WebXR's immersive AR; the first tap starts it", 10)
        tap_the_page(browser)
        wait_for_line(browser, "AR session: WebXR's immersive AR started, six degrees of freedom", 10)
        wait_for_line(browser, "AR session: WebXR's first pose is where the view stood", 10)
        check(browser.evaluate("window.fakeXr.layerOptions.antialias") is False,
              "the layer is multisampled: the app's frame cannot be copied into it")
        frames = browser.evaluate("window.fakeXr.frames")
        here = shot(ctx, browser, "xr-here.png", pose={"x": 0, "y": 0, "z": 0})
        check(browser.evaluate("window.fakeXr.frames") > frames, "the app asks the session for no animation frames")
        stepped = shot(ctx, browser, "xr-stepped.png", pose={"x": 0.4, "y": 0, "z": 0})
        back = shot(ctx, browser, "xr-back.png", pose={"x": 0, "y": 0, "z": 0})
        away = browser.compare_pngs(here, stepped, CHANNEL_DIFFERENCE)
        again = browser.compare_pngs(here, back, CHANNEL_DIFFERENCE)
        print(f"       a step of 0.4 m to the right: mean {away['mean']:.2f}, {100 * away['offShare']:.1f}% off; "
              f"back: mean {again['mean']:.2f}, {100 * again['offShare']:.2f}% off", flush=True)
        check(away["offShare"] > 0.02, "a step to the side did not move the view (shots in " + ctx.work + ")")
        check(again["mean"] <= MEAN_DIFFERENCE and again["offShare"] <= OFF_SHARE,
              "stepped back, the view is not as it was (shots in " + ctx.work + ")")
        # WebXR's viewer looks along its -z: a step that way goes nearer the photo ahead.
        nearer = shot(ctx, browser, "xr-nearer.png", pose={"x": 0, "y": 0, "z": -0.5})
        band = (200, 620)  # between the HUD's top buttons and its capture button
        photo_here, photo_right, photo_near = (lit_part(browser, png, *band) for png in (here, stepped, nearer))
        print(f"       the photo: {photo_here}, stepped right {photo_right}, nearer {photo_near}", flush=True)
        check(photo_here["count"] > 1000, "no photo ahead in the session's view (shots in " + ctx.work + ")")
        check(photo_right["x"] < photo_here["x"] - 20, "stepping right did not move the photo to the left")
        check(photo_near["count"] > 1.3 * photo_here["count"], "stepping forward did not bring the photo nearer")

        browser.evaluate("window.fakeXr.session.end()")
        wait_for_line(browser, "AR session: the WebXR session ended; the view follows the device's orientation again",
                      10)
        check_turning_turns_the_view(ctx, browser, "after-xr")
        check(browser.evaluate("window.ormalineRun.state") == "running", "the app stopped when the session ended")
    finally:
        browser.close()
