#include "services/gallery/web/BrowserFilePicker.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/gallery/linux/FolderGallery.h"

namespace services {
namespace {

// The page's side: one hidden file input and one prompt, made on the first pick. The input's
// answer names the pick it was opened for, so an answer to a pick given up is told apart. A file
// larger than the gallery reads is copied only up to one byte past that size: the gallery then
// refuses it with its own words, and the page never holds more than it would read.
// Answers 1 when the chooser was opened, 2 when the prompt asks for a tap first.
// clang-format off
EM_JS(int, pageOpenChooser, (int pick, const char* title, const char* accept, const char* path, double limit), {
    const p = Module.ormalinePicker || (Module.ormalinePicker = (() => {
        const state = {pick: 0, path: "", limit: 0};
        const input = state.input = document.createElement("input");
        input.type = "file";
        input.id = "ormaline-pick";
        input.style.display = "none";
        document.body.appendChild(input);
        const take = () => { const pick = state.pick; state.pick = 0; return pick; };
        input.addEventListener("change", () => {
            const file = input.files && input.files[0];
            const path = state.path, limit = state.limit, pick = take();
            input.value = "";  // the same file chosen again is a change too
            if (!pick) return;
            if (!file) return _ormaline_gallery_pick_cancelled(pick);
            const cut = file.size > limit;
            (cut ? file.slice(0, limit + 1) : file).arrayBuffer().then((buffer) => {
                FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
                FS.writeFile(path, new Uint8Array(buffer));
                _ormaline_gallery_picked(pick, file.size, cut ? 1 : 0);
            }).catch((e) => {
                console.error("Gallery: the chosen file cannot be read: " + e);
                _ormaline_gallery_pick_failed(pick);
            });
        });
        input.addEventListener("cancel", () => {
            const pick = take();
            if (pick) _ormaline_gallery_pick_cancelled(pick);
        });

        const prompt = state.prompt = document.createElement("div");
        prompt.id = "ormaline-pick-prompt";
        prompt.setAttribute("role", "dialog");
        prompt.setAttribute("aria-modal", "true");
        prompt.style.cssText = "position:fixed;inset:0;display:none;align-items:center;justify-content:center;" +
            "background:rgba(0,0,0,0.55);z-index:10;touch-action:none;font:clamp(17px,2.6vmin,32px)/1.4 sans-serif";
        const panel = document.createElement("div");
        panel.style.cssText = "background:#fff;color:#222;border-radius:0.8em;padding:1.2em 1.3em;width:min(14em,80vw);" +
            "text-align:center;box-shadow:0 6px 30px rgba(0,0,0,0.4)";
        const heading = state.heading = document.createElement("p");
        heading.style.cssText = "margin:0 0 1em;font-weight:bold";
        const button = (id, text, colour) => {
            const b = document.createElement("button");
            b.id = id;
            b.textContent = text;
            b.style.cssText = "display:block;width:100%;margin:0.45em 0 0;padding:0.65em 0.9em;border:0;border-radius:0.55em;" +
                "font:inherit;cursor:pointer;background:" + colour;
            return b;
        };
        const choose = button("ormaline-pick-choose", "Choose a picture", "#fdb62c");
        const cancel = button("ormaline-pick-cancel", "Cancel", "#e4e4e4");
        panel.append(heading, choose, cancel);
        prompt.appendChild(panel);
        document.body.appendChild(prompt);
        state.hidePrompt = () => { prompt.style.display = "none"; };
        // This tap is the user's own: the chooser opens inside its handler.
        choose.addEventListener("click", () => { state.hidePrompt(); input.click(); });
        cancel.addEventListener("click", () => {
            state.hidePrompt();
            const pick = take();
            if (pick) _ormaline_gallery_pick_cancelled(pick);
        });
        return state;
    })());
    p.pick = pick;
    p.path = UTF8ToString(path);
    p.limit = limit;
    p.input.accept = UTF8ToString(accept);
    // Without the Activation API the page cannot tell whether a click would open the chooser (a
    // refused one says nothing): the prompt's tap always does.
    if (navigator.userActivation && navigator.userActivation.isActive) {
        p.hidePrompt();
        p.input.click();
        return 1;
    }
    p.heading.textContent = UTF8ToString(title);
    p.prompt.style.display = "flex";
    return 2;
});

EM_JS(void, pageCloseChooser, (), {
    const p = Module.ormalinePicker;
    if (!p) return;
    p.pick = 0;
    p.hidePrompt();
});
// clang-format on

BrowserFilePicker* currentPicker = nullptr;
int pickCounter = 0;

}  // namespace

BrowserFilePicker::BrowserFilePicker() { currentPicker = this; }

BrowserFilePicker::~BrowserFilePicker() {
    if (currentPicker == this) currentPicker = nullptr;
    if (_pick) pageCloseChooser();
    if (!_lastFile.empty()) std::remove(_lastFile.c_str());
}

std::string BrowserFilePicker::pathOf(int pick) const {
    return std::string(PICK_FOLDER) + "/picture-" + std::to_string(pick);
}

void BrowserFilePicker::pick(const std::string& title, const std::string& mimeType, Answer answer) {
    if (ScriptedPicker::queuedAnswers() > 0) {
        _scripted.pick(title, mimeType, std::move(answer));
        return;
    }
    // A pick still waiting is given up: its chooser was closed where the browser does not say so.
    _pick = ++pickCounter;
    _answer = std::move(answer);
    const int opened = pageOpenChooser(_pick, title.c_str(), mimeType.empty() ? "image/*" : mimeType.c_str(),
                                       pathOf(_pick).c_str(), static_cast<double>(FolderGallery::largestPictureFile()));
    engine::Log::info(opened == 1 ? "Gallery: the browser's file chooser is open"
                                  : "Gallery: the page asks for a tap to open the file chooser");
}

void BrowserFilePicker::chosen(int pick, double bytes, bool cut) {
    if (pick != _pick) return;
    _pick = 0;
    Answer answer = std::move(_answer);
    _answer = nullptr;
    const std::string path = pathOf(pick);
    // Only the latest pick's copy is kept: the app has read an earlier one, or no longer wants it.
    if (!_lastFile.empty()) std::remove(_lastFile.c_str());
    _lastFile = path;
    char size[64];
    std::snprintf(size, sizeof size, "%.0f", bytes);
    engine::Log::info("Gallery: picked " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + " (" + size +
                      " bytes from the browser's file chooser" +
                      (cut ? "; more than the gallery reads, so only its beginning was copied)" : ")"));
    engine::MainThread::post([answer = std::move(answer), path] {
        if (answer) answer(path);
    });
}

void BrowserFilePicker::cancelled(int pick) {
    if (pick != _pick) return;
    _pick = 0;
    _answer = nullptr;
    engine::Log::info("Gallery: no picture chosen");
}

void BrowserFilePicker::failed(int pick) {
    if (pick != _pick) return;
    _pick = 0;
    _answer = nullptr;
    engine::Log::error("Gallery: the chosen file could not be copied into the page; no picture chosen");
}

}  // namespace services

extern "C" {

EMSCRIPTEN_KEEPALIVE void ormaline_gallery_picked(int pick, double bytes, int cut) {
    if (services::currentPicker) services::currentPicker->chosen(pick, bytes, cut != 0);
}

EMSCRIPTEN_KEEPALIVE void ormaline_gallery_pick_cancelled(int pick) {
    if (services::currentPicker) services::currentPicker->cancelled(pick);
}

EMSCRIPTEN_KEEPALIVE void ormaline_gallery_pick_failed(int pick) {
    if (services::currentPicker) services::currentPicker->failed(pick);
}

}  // extern "C"
