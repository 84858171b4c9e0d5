#include "services/device/web/PageBrowser.h"

#include <emscripten/emscripten.h>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

// noopener: the page opened gets no handle on the app's own page (and window.open then answers
// nothing either way, so a blocked tab cannot be told from an opened one).
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

}  // namespace

bool PageBrowser::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        engine::Log::error("Browser: not a web address, not opened: " + engine::quoteForLog(url, 200));
        return false;
    }
    openInNewTab(url.c_str());
    engine::Log::info("Browser: opened " + engine::quoteForLog(url, 200));
    return true;
}

}  // namespace services
