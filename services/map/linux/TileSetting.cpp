/*
 * Picks a tile source by the word before the setting's first colon and hands it the text after
 * that colon. The caller gets a source object in each case: a setting that fits no form is logged
 * and ends in a NoTileSource, which also stands in when the offline maker is empty or returns
 * nullptr.
 */
#include "services/map/linux/TileSetting.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "services/http/HttpClient.h"
#include "services/map/NoTileSource.h"
#include "services/map/linux/DirectoryTileSource.h"
#include "services/map/linux/MbTilesSource.h"
#include "services/map/linux/UrlTileSource.h"

namespace services {

std::shared_ptr<StreetMapService> makeTileSource(const std::string& setting, const std::string& cacheRoot,
                                                 const UrlTileOptions& options, const OfflineTileMaker& offline) {
    const size_t colon = setting.find(':');
    // Without a colon this is the whole setting, so a bare "mbtiles" has an empty rest and ends at
    // the error below. Later colons, such as the one in an https address, stay in rest.
    const std::string kind = setting.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : setting.substr(colon + 1);
    if (setting == "none") return std::make_shared<NoTileSource>();
    if (setting.empty() || setting == "offline") {
        if (auto source = offline ? offline(cacheRoot) : nullptr) return source;
        return std::make_shared<NoTileSource>();
    }
    if (kind == "mbtiles" && !rest.empty()) return std::make_shared<MbTilesSource>(rest);
    if (kind == "dir" && !rest.empty()) return std::make_shared<DirectoryTileSource>(rest);
    if (kind == "url" && !rest.empty()) return std::make_shared<UrlTileSource>(rest, cacheRoot, options);
    // The value may be a tile server address with a key in its query.
    engine::Log::error("--tiles " + engine::quoteForLog(urlForLog(setting), engine::LOG_QUOTE_PATH_BYTES) +
                       " is none of offline, mbtiles:FILE, dir:DIR, url:TEMPLATE, none; the map shows no tiles");
    return std::make_shared<NoTileSource>();
}

}  // namespace services
