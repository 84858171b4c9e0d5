#include "services/map/web/BasemapDownload.h"

#include <emscripten/emscripten.h>

#include <map>
#include <utility>

namespace services {
namespace {

// The page streams the reply into the file as it comes (the program never holds it whole), then
// checks its length and SHA-256 (the browser's own digest over the file's bytes) against the
// manifest. The checked file's sum and size are kept beside it ("<path>.sha256"), so the next
// visit knows its copy without reading it through. Outcomes: 1 stored, 2 downloaded, 0 refused.
// clang-format off
EM_JS(void, pageFetchBasemap, (int id, const char* manifestText, const char* dataText, const char* pathText), {
    const manifestUrl = UTF8ToString(manifestText), dataUrl = UTF8ToString(dataText), path = UTF8ToString(pathText);
    const part = path + ".part", stamp = path + ".sha256";
    const finish = (outcome, text) => {
        const bytes = lengthBytesUTF8(text) + 1, at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        _ormaline_basemap_done(id, outcome, at);
        _free(at);
    };
    const remove = (p) => { try { FS.unlink(p); } catch (e) {} };
    const sizeOf = (p) => { try { return FS.stat(p).size; } catch (e) { return -1; } };
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
    (async () => {
        let manifest = null;
        try {
            const reply = await fetch(manifestUrl, {cache: "no-store"});
            if (reply.ok) manifest = await reply.json();
        } catch (e) {}
        let stored = null;
        try { stored = FS.readFile(stamp, {encoding: "utf8"}).trim().split(" "); } catch (e) {}
        // The stored copy stands when it is whole and the site names the same data, or names none
        // (no network: the map still works from what was kept).
        if (stored && sizeOf(path) === Number(stored[1]) && (!manifest || manifest.sha256 === stored[0]))
            return finish(1, "");
        if (!manifest || typeof manifest.sha256 !== "string" || !Number.isSafeInteger(manifest.bytes) || manifest.bytes <= 0)
            return finish(0, manifest ? "the site's " + manifestUrl + " names no data" : "the site's " + manifestUrl + " cannot be read");
        const total = manifest.bytes;
        _ormaline_basemap_progress(id, 0, total);
        const reply = await fetch(dataUrl, {cache: "no-store"});
        if (!reply.ok || !reply.body) return finish(0, "the site answered " + reply.status + " for " + dataUrl);
        remove(part);
        const slash = path.lastIndexOf("/");
        if (slash > 0) FS.mkdirTree(path.substring(0, slash));
        const stream = FS.open(part, "w");
        let received = 0, reported = 0;
        try {
            const reader = reply.body.getReader();
            for (;;) {
                const {done, value} = await reader.read();
                if (done) break;
                if (received + value.length > total) {
                    reader.cancel().catch(() => {});
                    throw new Error("it is longer than the manifest's " + total + " bytes");
                }
                FS.write(stream, value, 0, value.length, received);
                received += value.length;
                if (received - reported >= (1 << 20) || received === total) {
                    reported = received;
                    _ormaline_basemap_progress(id, received, total);
                }
            }
        } finally {
            FS.close(stream);
        }
        if (received !== total) {
            remove(part);
            return finish(0, "it was cut short: " + received + " of " + total + " bytes");
        }
        const node = FS.lookupPath(part).node;
        const sum = hex(await crypto.subtle.digest("SHA-256", node.contents.subarray(0, node.usedBytes)));
        if (sum !== manifest.sha256.toLowerCase()) {
            remove(part);
            return finish(0, "its SHA-256 is " + sum + ", not the manifest's " + manifest.sha256);
        }
        remove(stamp);
        remove(path);
        FS.rename(part, path);
        FS.writeFile(stamp, sum + " " + total + "\n");
        finish(2, "");
    })().catch((e) => {
        remove(part);
        finish(0, "the download failed: " + (e && e.message ? e.message : String(e)));
    });
});
// clang-format on

std::map<int, BasemapFetch>& running() {
    static std::map<int, BasemapFetch> fetches;
    return fetches;
}

}  // namespace

void fetchBasemap(BasemapFetch fetch) {
    static int next = 1;
    const int id = next++;
    auto& entry = running()[id] = std::move(fetch);
    pageFetchBasemap(id, entry.manifestUrl.c_str(), entry.dataUrl.c_str(), entry.storedPath.c_str());
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_basemap_progress(int id, double received, double total) {
    auto& all = services::running();
    if (auto it = all.find(id); it != all.end() && it->second.progress)
        it->second.progress(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total));
}

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_basemap_done(int id, int outcome, const char* why) {
    auto& all = services::running();
    const auto it = all.find(id);
    if (it == all.end()) return;
    services::BasemapFetch fetch = std::move(it->second);
    all.erase(it);
    if (fetch.done) fetch.done(outcome != 0, outcome == 2, why ? why : "");
}
