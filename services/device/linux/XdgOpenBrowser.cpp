/*
 * Hands a web address to xdg-open and reports failure at two moments: at once when the process
 * cannot start, or later from a detached thread that waits for its exit. True therefore means only
 * that xdg-open was started. The thread holds copies of the pid and the callback, so it does not
 * depend on this object staying alive.
 */
#include "services/device/linux/XdgOpenBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/http/HttpClient.h"

extern char** environ;

namespace services {

bool XdgOpenBrowser::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        engine::Log::error("Not opening " + engine::quoteForLog(urlForLog(url), engine::LOG_QUOTE_PATH_BYTES) +
                           ": only http and https addresses are opened");
        return false;
    }
    // argv takes writable char pointers, hence local copies instead of the literal and the const
    // url.
    std::string program = "xdg-open", argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (failed != 0) {
        engine::Log::error("Cannot start xdg-open to open " +
                           engine::quoteForLog(urlForLog(url), engine::LOG_QUOTE_PATH_BYTES) + ": " +
                           std::strerror(failed));
        if (_onFailed) _onFailed();
        return false;
    }
    engine::Log::info("Opening " + engine::quoteForLog(urlForLog(url), engine::LOG_QUOTE_PATH_BYTES) +
                      " in the browser");
    // xdg-open may wait for the browser it starts; the app does not.
    std::thread([pid, onFailed = _onFailed] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended; only then is it repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            engine::Log::error("xdg-open could not open the address (exit status " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
            // This runs on the waiting thread, so the callback is posted, not called.
            if (onFailed) engine::MainThread::post(onFailed);
        }
    }).detach();
    return true;
}

}  // namespace services
