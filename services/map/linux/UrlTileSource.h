#pragma once
// Tiles from a tile server (--tiles url:TEMPLATE, e.g. https://tiles.example/{z}/{x}/{y}.png),
// fetched with the app's HTTP client (which names the app and its version as User-Agent) and
// kept in an on-disk cache in the data folder, so that a map seen once shows again without the
// network. The cache keeps to what the server says: a tile is used as it is while its
// Cache-Control max-age or Expires holds (a month when the server says nothing), then asked for
// again with its ETag (If-None-Match) or date (If-Modified-Since), and a 304 keeps the copy;
// no-store tiles are shown but not kept. A stale copy still shows when the server cannot be
// reached. The cache is bounded (least recently used tiles go first). At most two requests run
// at once per server; a tile the map no longer shows is not asked for. A tile the server refuses
// (4xx) is not asked for again in this run; a server error or a network failure is retried
// later, each time waiting twice as long. Only images that decode are cached.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "services/http/HttpClient.h"
#include "services/map/StreetMapService.h"
#include "services/map/linux/TileDiskCache.h"
#include "services/map/linux/TileWorker.h"

namespace services {

struct UrlTileOptions {
    std::string attribution;                  // the server's credit, shown on the map
    std::uint64_t cacheBytes = 200ull << 20;  // the disk cache's bound
};

class UrlTileSource : public StreetMapService {
public:
    static constexpr int MIN_ZOOM = 2;
    static constexpr int MAX_ZOOM = 19;
    static constexpr int MAX_REQUESTS_PER_HOST = 2;
    static constexpr double FIRST_RETRY_S = 2;
    static constexpr double LONGEST_RETRY_S = 300;

    // cacheRoot: the folder under which this template's cache folder is made.
    UrlTileSource(std::string urlTemplate, const std::string& cacheRoot, UrlTileOptions options = {});

    void requestTile(const TileId& tile, TileAnswer answered) override;
    void cancelTile(const TileId& tile) override;
    int minZoom() const override { return _core->valid ? MIN_ZOOM : 0; }
    int maxZoom() const override { return _core->valid ? MAX_ZOOM : -1; }
    std::string attribution() const override { return _core->attribution; }

    std::string tileUrl(const TileId& tile) const;
    const std::string& cacheFolder() const { return _core->cacheFolder; }
    // Requests waiting for a free slot (not yet sent).
    size_t waitingCount() const { return _core->waiting.size(); }

private:
    struct Fetch {
        TileId tile;
        TileAnswer answered;
        bool staleCopy = false;  // a cached image exists, too old to use unless the server fails
        std::string etag, lastModified;
    };
    struct Retry {
        int failures = 0;
        std::chrono::steady_clock::time_point notBefore;
    };
    // State that HTTP completions reach; they hold it weakly, so none outlives the source.
    struct Core {
        std::string urlTemplate;
        std::string cacheFolder;
        std::string host;
        std::string attribution;
        bool valid = false;
        std::map<std::string, int> runningPerHost;
        std::deque<Fetch> waiting;
        std::set<TileId> refused;         // answered 4xx: not asked again in this run
        std::set<TileId> calledOff;       // called off while its cache lookup ran
        std::map<TileId, Retry> retries;  // server errors and network failures
        TileWorker worker;
        std::unique_ptr<TileDiskCache> disk;  // on the worker only
    };
    static void fetch(const std::shared_ptr<Core>& core, Fetch f);
    static void startWaiting(const std::shared_ptr<Core>& core);
    static void finished(const std::shared_ptr<Core>& core, Fetch f, const HttpResponse& r);
    static std::string cachePath(const Core& core, const TileId& tile);
    static std::string urlOf(const Core& core, const TileId& tile);

    std::shared_ptr<Core> _core = std::make_shared<Core>();
};

}  // namespace services
