#include "services/map/linux/UrlTileSource.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "engine/render/ImageCodec.h"
#include "services/Services.h"
#include "services/http/HttpClient.h"
#include "services/map/linux/TileImages.h"

namespace services {
namespace {

constexpr auto CACHE_FRESH_FOR = std::chrono::hours(24 * 30);

std::string hex64(unsigned long long v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", v);
    return text;
}

// FNV-1a: a stable name for the template's cache folder that does not show the address.
unsigned long long fnv1a(const std::string& s) {
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

enum class Cached { None, Fresh, Stale };

Cached cacheState(const std::string& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return Cached::None;
    const auto age = std::filesystem::file_time_type::clock::now() - written;
    return age < CACHE_FRESH_FOR ? Cached::Fresh : Cached::Stale;
}

std::shared_ptr<engine::Texture> readCached(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readTileFile(path, bytes, why)) {
        if (!why.empty())
            engine::Log::error("Cached map tile " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                               " cannot be used: " + why);
        return nullptr;
    }
    return decodeTileImage(bytes);
}

void answerOnMain(StreetMapService::TileAnswer answered, std::shared_ptr<engine::Texture> image) {
    engine::MainThread::post([answered = std::move(answered), image = std::move(image)] { answered(image); });
}

}  // namespace

UrlTileSource::UrlTileSource(std::string urlTemplate, const std::string& cacheRoot) {
    _core->urlTemplate = std::move(urlTemplate);
    const std::string& t = _core->urlTemplate;
    const bool web = t.rfind("https://", 0) == 0 || t.rfind("http://", 0) == 0;
    _core->valid = web && t.find("{z}") != std::string::npos && t.find("{x}") != std::string::npos &&
                   t.find("{y}") != std::string::npos;
    if (!_core->valid)
        engine::Log::error("--tiles url: needs an http or https address with {z}, {x} and {y} in it, not " +
                           engine::quoteForLog(urlForLog(t), engine::LOG_QUOTE_PATH_BYTES));
    // Named by the address without its query, which may hold a key.
    _core->cacheFolder = (std::filesystem::path(cacheRoot) / hex64(fnv1a(urlForLog(t)))).string();
}

std::string UrlTileSource::urlOf(const Core& core, const TileId& tile) {
    std::string url = core.urlTemplate;
    replaceAll(url, "{z}", std::to_string(tile.zoom));
    replaceAll(url, "{x}", std::to_string(tile.x));
    replaceAll(url, "{y}", std::to_string(tile.y));
    return url;
}

std::string UrlTileSource::tileUrl(const TileId& tile) const { return urlOf(*_core, tile); }

std::string UrlTileSource::cachePath(const Core& core, const TileId& tile) {
    return (std::filesystem::path(core.cacheFolder) / std::to_string(tile.zoom) / std::to_string(tile.x) /
            (std::to_string(tile.y) + ".tile"))
        .string();
}

void UrlTileSource::requestTile(const TileId& tile, TileAnswer answered) {
    if (!_core->valid || tile.zoom < 0 || tile.zoom > MAX_ZOOM) {
        answerOnMain(std::move(answered), nullptr);
        return;
    }
    // The cache is looked at on the worker; what it cannot answer comes back here to be fetched.
    std::weak_ptr<Core> weak = _core;
    _core->worker.run([weak, tile, path = cachePath(*_core, tile), answered = std::move(answered)]() mutable {
        const Cached state = cacheState(path);
        if (state == Cached::Fresh)
            if (auto image = readCached(path)) return answerOnMain(std::move(answered), std::move(image));
        engine::MainThread::post(
            [weak, tile, answered = std::move(answered), stale = state == Cached::Stale]() mutable {
                if (auto core = weak.lock()) fetch(core, {tile, std::move(answered), stale});
                else answered(nullptr);
            });
    });
}

void UrlTileSource::fetch(const std::shared_ptr<Core>& core, Fetch f) {
    core->waiting.push_back(std::move(f));
    startWaiting(core);
}

void UrlTileSource::startWaiting(const std::shared_ptr<Core>& core) {
    while (core->running < MAX_REQUESTS_AT_ONCE && !core->waiting.empty()) {
        Fetch f = std::move(core->waiting.front());
        core->waiting.pop_front();
        ++core->running;
        std::weak_ptr<Core> weak = core;
        const std::string path = cachePath(*core, f.tile);
        // Read before the move below: the arguments of one call are evaluated in no set order.
        HttpRequest request{urlOf(*core, f.tile)};
        Services::http().send(request, [weak, path, f = std::move(f)](const HttpResponse& r) mutable {
            auto core = weak.lock();
            if (!core) return f.answered(nullptr);
            --core->running;
            startWaiting(core);
            const bool ok = !r.isNetworkError && r.statusCode == 200 && !r.text.empty();
            core->worker.run([path, ok, stale = f.staleCopy, bytes = ok ? r.text : std::string(),
                              answered = std::move(f.answered)]() mutable {
                if (ok) {
                    std::vector<uint8_t> data(bytes.begin(), bytes.end());
                    if (auto image = decodeTileImage(data)) {
                        std::error_code ec;
                        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
                        engine::writeFileBytes(path, data);
                        return answerOnMain(std::move(answered), std::move(image));
                    }
                }
                answerOnMain(std::move(answered), stale ? readCached(path) : nullptr);
            });
        });
    }
}

}  // namespace services
