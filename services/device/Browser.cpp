/*
 * Judges web addresses by their text alone, with no full parse, and supplies the browser accessor
 * with a neutral type that logs and refuses.
 */
#include "services/device/Browser.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "services/Services.h"
#include "services/http/HttpClient.h"

namespace services {

bool isWebAddress(const std::string& url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t hostStart;
    if (lower.rfind("https://", 0) == 0) hostStart = 8;
    else if (lower.rfind("http://", 0) == 0) hostStart = 7;
    else return false;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    // Taking unsigned char keeps UTF-8 bytes above 0x7f from comparing as negative, which would
    // refuse them.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool NoBrowser::openUrl(const std::string& url) {
    engine::Log::error("Not opening " + engine::quoteForLog(urlForLog(url), engine::LOG_QUOTE_PATH_BYTES) +
                       ": there is no browser");
    return false;
}

Browser& Services::browser() { return boundOrNeutral<Browser, NoBrowser>("browser; no address is opened", 0); }

}  // namespace services
