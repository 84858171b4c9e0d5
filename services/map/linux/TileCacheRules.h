#pragma once
// What a tile server's reply says about keeping the tile: how long it is fresh (Cache-Control
// max-age, else Expires, else the app's own default), whether it may be stored at all
// (no-store), and the validator to ask with when it has gone stale (ETag, Last-Modified).
#include <chrono>
#include <optional>
#include <string>

#include "services/http/HttpClient.h"

namespace services {

struct TileCacheRules {
    bool store = true;
    // Seconds since the epoch until which the tile is used without asking; nullopt when the
    // server said nothing (the cache's own default then counts from the file's age).
    std::optional<long long> freshUntil;
    std::string etag;
    std::string lastModified;
};

// nowSeconds: seconds since the epoch.
TileCacheRules cacheRulesOf(const HttpResponse& reply, long long nowSeconds);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since the epoch; nullopt otherwise.
std::optional<long long> parseHttpDate(const std::string& text);

// The sidecar file that keeps the rules beside a cached tile: a few "name value" lines.
std::string serializeRules(const TileCacheRules& rules);
TileCacheRules parseRules(const std::string& text);

}  // namespace services
