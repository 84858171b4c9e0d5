"""The offline basemap in the browser: drawn as the Linux host draws it (coasts, borders, labels,
sideways; upright, the demo's map is compared); a download that is cut short or corrupt is refused with its log line, never
kept, the map shows its grid, and the next visit fetches it again."""
import json
import os
import subprocess

from browser_support import CHANNEL_DIFFERENCE, MEAN_DIFFERENCE, OFF_SHARE, check, console_text, test
from devtools import Browser
from scenario import play
import test_fetch

STORED = "/home/web_user/.local/share/ormaline/offline-map/basemap.bin"


def spoilt(kind, data):
    if kind == "cut short":
        return data[: len(data) // 2]
    middle = len(data) // 2
    return data[:middle] + bytes([data[middle] ^ 0x5A]) + data[middle + 1:]


@test
def a_cut_short_or_corrupt_basemap_is_refused_the_map_shows_its_grid_and_the_next_visit_fetches_it_again(ctx):
    with open(os.path.join(ctx.site, "basemap.bin"), "rb") as f:
        data = f.read()
    problems = []
    for kind, said in [("cut short", "it was cut short"), ("corrupt", "its SHA-256 is")]:
        site_server = test_fetch.SiteServer(ctx.site, {"/basemap.bin": spoilt(kind, data)})
        browser = Browser()
        try:
            out = os.path.join(ctx.work, "basemap-" + kind.replace(" ", "-"))
            code, lines, _ = test_fetch.play("fetch/offline_refused.json", None, ctx.site, out, 300, browser, site_server,
                                            screen=test_fetch.BASEMAP_SCREEN)
            refused = [line for line in lines if test_fetch.BASEMAP_REFUSED in line]
            if code != 0 or len(refused) != 1 or said not in refused[0]:
                problems.append(f"{kind}: exit code {code}, refusals {refused!r} (wanted one saying {said!r})")
            if any(test_fetch.BASEMAP_READY in line for line in lines):
                problems.append(f"{kind}: the refused data was used")
            kept = browser.evaluate("[%r, %r].filter((p) => FS.analyzePath(p).exists)" % (STORED, STORED + ".part"))
            if kept:
                problems.append(f"{kind}: the refused data is still stored: {kept}")
            land, street = test_fetch.map_colours(os.path.join(out, "map-refused.png"))
            if street < 0.02 or land > 0.05:
                problems.append(f"{kind}: the map is {land:.0%} basemap land and {street:.1%} grid streets, not its grid")
            # Next visit, the site's data whole again: fetched again, and used. Once is enough: the
            # refused data is gone alike whichever way it was spoilt (checked above for both).
            if kind != "cut short":
                continue
            site_server.replaced.clear()
            browser.navigate("about:blank")
            browser.wait_for("document.readyState === 'complete'", 30)
            code, lines, _ = test_fetch.play("fetch/offline_again.json", None, ctx.site, out + "-again", 300, browser,
                                             site_server, screen=test_fetch.BASEMAP_SCREEN)
            ready = [line for line in lines if test_fetch.BASEMAP_READY in line]
            if code != 0 or len(ready) != 1 or "downloaded and checked" not in ready[0]:
                problems.append(f"{kind}, next visit: exit code {code}, {ready!r}, not one download that checked out")
            if site_server.asked["/basemap.bin"] != 2:
                problems.append(f"{kind}: basemap.bin asked for {site_server.asked['/basemap.bin']} times, not twice")
        finally:
            browser.close()
            site_server.close()
    check(not problems, "\n".join(problems))


def play_on_linux(ctx, scenario_path, screen, out):
    """The same scenario on the Linux host, which has its basemap at hand: the wait for the page's
    download is a short wait there. (Both wait for the last of the view's tiles to be drawn: the
    tile cache holds it, in the order the tiles were asked for.)"""
    with open(scenario_path) as f:
        steps = json.load(f)
    steps["steps"] = [{"wait": 0.5} if "until" in s and "log" in s["until"] else s for s in steps["steps"]]
    linux_scenario = os.path.join(ctx.work, f"linux-{screen}-{os.path.basename(scenario_path)}")
    with open(linux_scenario, "w") as f:
        json.dump(steps, f)
    data = os.path.join(ctx.work, f"linux-{screen}-data")
    result = subprocess.run(
        [ctx.linux_binary, "--headless", "--scenario", linux_scenario, "--data-dir", os.path.join(data, "data"),
         "--gallery-dir", os.path.join(data, "gallery"), "--out", out, "--screen", screen, "--free-mb", "4000"],
        env={**os.environ, "DISPLAY": "", "WAYLAND_DISPLAY": ""}, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        text=True, timeout=600)
    check(result.returncode == 0, f"the Linux host's {screen} run failed:\n" + result.stdout[-2000:])


@test
def the_coast_borders_and_labels_are_drawn_as_on_linux_sideways(ctx):
    check(os.access(ctx.linux_binary, os.X_OK), f"no Linux build at {ctx.linux_binary} to compare with")
    problems = []
    # Upright, the demo's map (a city, its streets and labels) is compared with the Linux host's
    # already; fetch/offline_coast.json plays the same coast upright by hand.
    for screen, name in [("1920x1080", "offline_coast_sideways.json")]:
        scenario_path = os.path.join(test_fetch.HERE, "fetch", name)
        linux_out = os.path.join(ctx.work, f"coast-linux-{screen}")
        play_on_linux(ctx, scenario_path, screen, linux_out)
        width, height = (int(v) for v in screen.split("x"))
        browser = ctx.browser(width // 2, height // 2)
        try:
            web_out = os.path.join(ctx.work, f"coast-web-{screen}")
            code, _ = play(browser, ctx.base_url, scenario_path, out=web_out, flags={"screen": screen}, timeout=300)
            console = console_text(browser)
            if code != 0:
                problems.append(f"{screen}: the scenario failed in the browser:\n" + console[-2000:])
                continue
            # A tile the worker could not draw (a trap in the drawing code) leaves the grid, and says so only here.
            if "worker sent an error" in console:
                problems.append(f"{screen}: a worker failed: " + console[console.index("worker sent an error"):][:300])
            with open(os.path.join(linux_out, "coast.png"), "rb") as a, open(os.path.join(web_out, "coast.png"), "rb") as b:
                r = browser.compare_pngs(a.read(), b.read(), CHANNEL_DIFFERENCE, ())
            print(f"       {screen}: mean {r['mean']:.2f}, {100 * r['offShare']:.3f}% off", flush=True)
            if r["mean"] > MEAN_DIFFERENCE or r["offShare"] > OFF_SHARE or r["sizes"][0] != r["sizes"][1]:
                problems.append(f"{screen}: mean difference {r['mean']:.2f}, {100 * r['offShare']:.2f}% of pixels off "
                                f"(both in {ctx.work})")
        finally:
            browser.close()
    check(not problems, "\n".join(problems))
