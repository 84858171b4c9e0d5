/*
 * Turns a reply's caching headers into rules for one tile, and carries those rules to and from the
 * text of its sidecar file. cacheRulesOf reads the headers, with parseHttpDate for Expires;
 * serializeRules writes a line for each field that is set, and parseRules reads such lines back.
 * The store flag is not part of the text, so a caller has to act on it before writing the rules.
 */
#include "services/map/linux/TileCacheRules.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace services {
namespace {

// tolower needs a value in unsigned char range, so the cast comes first; a negative char would be
// undefined behaviour.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A line break inside a validator would split its sidecar line, and parseRules would read the
// remainder as another rule.
bool safeLine(const std::string& s) { return s.size() < 1024 && s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::optional<long long> parseHttpDate(const std::string& text) {
    std::tm tm{};
    std::istringstream in(text);
    // The classic locale keeps the English day and month names readable whatever locale the app
    // runs in.
    in.imbue(std::locale::classic());
    in >> std::get_time(&tm, "%a, %d %b %Y %H:%M:%S");
    if (in.fail()) return std::nullopt;
    // timegm takes the fields as UTC; mktime would shift the result by the local time zone.
    return static_cast<long long>(timegm(&tm));
}

TileCacheRules cacheRulesOf(const HttpResponse& reply, long long nowSeconds) {
    TileCacheRules rules;
    const std::string control = lower(reply.header("Cache-Control"));
    std::optional<long long> maxAge;
    bool noCache = false;
    std::istringstream parts(control);
    std::string part;
    while (std::getline(parts, part, ',')) {
        // A blank part becomes empty here; the next line then finds npos, and npos + 1 wraps to 0,
        // which is harmless.
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        if (part == "no-store") rules.store = false;
        else if (part == "no-cache") noCache = true;
        else if (part.rfind("max-age=", 0) == 0) {
            try {
                maxAge = std::max(0LL, std::stoll(part.substr(8)));
            } catch (...) {
                maxAge = 0;  // a max-age that does not read is no freshness at all
            }
        }
    }
    // no-cache wins over max-age in whichever order they came. At time 1000 it gives 1000, already
    // stale, while max-age=600 gives 1600. An Expires that cannot be read gives 0, also stale.
    if (noCache) rules.freshUntil = nowSeconds;
    else if (maxAge) rules.freshUntil = nowSeconds + *maxAge;
    else if (!reply.header("Expires").empty()) rules.freshUntil = parseHttpDate(reply.header("Expires")).value_or(0);
    const std::string etag = reply.header("ETag"), modified = reply.header("Last-Modified");
    if (safeLine(etag)) rules.etag = etag;
    if (safeLine(modified)) rules.lastModified = modified;
    return rules;
}

std::string serializeRules(const TileCacheRules& rules) {
    std::string out;
    if (rules.freshUntil) out += "fresh-until " + std::to_string(*rules.freshUntil) + "\n";
    if (!rules.etag.empty()) out += "etag " + rules.etag + "\n";
    if (!rules.lastModified.empty()) out += "last-modified " + rules.lastModified + "\n";
    return out;
}

TileCacheRules parseRules(const std::string& text) {
    TileCacheRules rules;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        // Only the first space splits, so a date keeps the spaces inside it.
        const std::string name = line.substr(0, space), value = line.substr(space + 1);
        if (name == "fresh-until") {
            try {
                rules.freshUntil = std::stoll(value);
            } catch (...) {
                rules.freshUntil = 0;  // unreadable: stale, asked again
            }
        } else if (name == "etag") {
            rules.etag = value;
        } else if (name == "last-modified") {
            rules.lastModified = value;
        }
    }
    return rules;
}

}  // namespace services
