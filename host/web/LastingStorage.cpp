#include "host/web/LastingStorage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"

namespace host::web {
namespace {

std::function<void(bool)>& pendingReady() {
    static std::function<void(bool)> ready;
    return ready;
}

// IDBFS copies the whole tree both ways; a write asked for while one runs is run after it, so the
// last save always lands. A write that fails (a worker renamed or removed a file while the tree
// was being copied) is tried again a moment later, a few times, before it is reported.
EM_JS(void, mountAndLoad, (const char* folder), {
    const path = UTF8ToString(folder);
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.error("Lasting storage: cannot mount " + path + ": " + e);
        _ormaline_lasting_storage_loaded(0);
        return;
    }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    FS.syncfs(true, (error) => {
        if (error) console.error("Lasting storage: cannot read back: " + error);
        _ormaline_lasting_storage_loaded(error ? 0 : 1);
    });
});

EM_JS(void, writeBack, (), {
    const state = Module.ormalineStorage || (Module.ormalineStorage = {running: false, again: false, writes: 0});
    if (state.running) {
        state.again = true;
        return;
    }
    state.running = true;
    let failures = 0;
    const done = (error) => {
        if (error && ++failures <= 5) {
            setTimeout(() => FS.syncfs(false, done), 50 * failures);
            return;
        }
        if (error) console.error("Lasting storage: cannot write back (tried " + failures + " times): " + error);
        failures = 0;
        if (state.again) {
            state.again = false;
            FS.syncfs(false, done);
            return;
        }
        state.running = false;
        state.writes++;
    };
    FS.syncfs(false, done);
});

EM_JS(int, writeBackRunning, (), {
    const state = Module.ormalineStorage;
    return state && state.running ? 1 : 0;
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_lasting_storage_loaded(int ok) {
    if (!ok) engine::Log::error("The browser gave no lasting storage: photos and settings last only while the page is open");
    auto ready = std::exchange(pendingReady(), nullptr);
    if (ready) ready(ok != 0);
}

void openLastingStorage(std::function<void(bool)> ready) {
    pendingReady() = std::move(ready);
    const char* home = std::getenv("HOME");
    mountAndLoad(home && *home ? home : "/home/web_user");
}

void saveToLastingStorage() { writeBack(); }

bool lastingStorageBusy() { return writeBackRunning() != 0; }

}  // namespace host::web
