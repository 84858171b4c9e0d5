/*
 * Serves map tiles from a web server with a disk cache in front. requestTile looks in the cache on
 * the worker; a tile without a usable fresh copy goes back to the main thread, where fetch queues
 * it, startWaiting sends it within the host's limit, and finished sorts the reply and leaves
 * decoding and storing to the worker. Worker jobs touch files and the disk cache, but not the
 * queue, the retries or the refused tiles. Callbacks that need the shared core hold it weakly, and
 * still answer when it is gone.
 */
#include "services/map/linux/UrlTileSource.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "engine/render/ImageCodec.h"
#include "services/Services.h"
#include "services/http/HttpClient.h"
#include "services/map/linux/TileCacheRules.h"
#include "services/map/linux/TileImages.h"

namespace services {
namespace {

// Thirty days, used where the server gives no freshness: by isFresh for a copy without it, and by
// finished after a 304.
constexpr auto CACHE_FRESH_FOR = std::chrono::hours(24 * 30);

std::string hex64(unsigned long long v) {
    // Sixteen hex digits and the terminating zero; the padding keeps folder names the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", v);
    return text;
}

// FNV-1a: a stable name for the template's cache folder that does not show the address.
unsigned long long fnv1a(const std::string& s) {
    // Changing either constant would rename the cache folders, and the tiles already stored would
    // no longer be found.
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop. from must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The system clock, not the steady one: these values are compared with HTTP dates and kept in rule
// files across runs.
long long epochSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A missing file gives nullptr silently, since readTileFile then leaves the reason empty; a file
// that is there but cannot be read is logged.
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

// A rules file that is missing or unreadable gives nullopt, and isFresh then goes by the tile
// file's age.
std::optional<TileCacheRules> readRules(const std::string& tilePath) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readTileFile(TileDiskCache::rulesPath(tilePath), bytes, why)) return std::nullopt;
    return parseRules(std::string(bytes.begin(), bytes.end()));
}

// Fresh: used without asking the server. Without rules from the server, by the copy's age.
bool isFresh(const std::string& tilePath, const std::optional<TileCacheRules>& rules) {
    // A freshUntil equal to the present second is already stale, and so is the 0 that stands for
    // an unreadable date.
    if (rules && rules->freshUntil) return epochSeconds() < *rules->freshUntil;
    std::error_code ec;
    // The tile file's time still tells when it was written, because TileDiskCache::used touches
    // only the rules file.
    const auto written = std::filesystem::last_write_time(tilePath, ec);
    if (ec) return false;
    return std::filesystem::file_time_type::clock::now() - written < CACHE_FRESH_FOR;
}

bool writeRules(const std::string& tilePath, const TileCacheRules& rules) {
    const std::string text = serializeRules(rules);
    return engine::writeFileBytes(TileDiskCache::rulesPath(tilePath), std::vector<uint8_t>(text.begin(), text.end()));
}

// Cuts the address at the first slash, question mark or hash after the scheme and drops user
// details before an @. A port stays in the result, so two ports of one machine count as two hosts.
std::string hostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    return host;
}

// Worker jobs answer through here, so the map's callback runs on the main thread and not on
// theirs.
void answerOnMain(StreetMapService::TileAnswer answered, std::shared_ptr<engine::Texture> image) {
    engine::MainThread::post([answered = std::move(answered), image = std::move(image)] { answered(image); });
}

}  // namespace

UrlTileSource::UrlTileSource(std::string urlTemplate, const std::string& cacheRoot, UrlTileOptions options) {
    _core->urlTemplate = std::move(urlTemplate);
    _core->attribution = std::move(options.attribution);
    // Read from the core, because the parameter has been moved from by now.
    const std::string& t = _core->urlTemplate;
    const bool web = t.rfind("https://", 0) == 0 || t.rfind("http://", 0) == 0;
    // An address that fails this still gives an object, but requestTile then answers nullptr
    // without touching the cache or the network.
    _core->valid = web && t.find("{z}") != std::string::npos && t.find("{x}") != std::string::npos &&
                   t.find("{y}") != std::string::npos;
    if (!_core->valid)
        engine::Log::error("--tiles url: needs an http or https address with {z}, {x} and {y} in it, not " +
                           engine::quoteForLog(urlForLog(t), engine::LOG_QUOTE_PATH_BYTES));
    // Named by the address without its query, which may hold a key.
    _core->cacheFolder = (std::filesystem::path(cacheRoot) / hex64(fnv1a(urlForLog(t)))).string();
    _core->host = hostOf(t);
    _core->disk = std::make_unique<TileDiskCache>(_core->cacheFolder, options.cacheBytes);
}

// Takes the core instead of the source, so a queued request can be built from the core alone. A
// placeholder that occurs twice is filled in both places.
std::string UrlTileSource::urlOf(const Core& core, const TileId& tile) {
    std::string url = core.urlTemplate;
    replaceAll(url, "{z}", std::to_string(tile.zoom));
    replaceAll(url, "{x}", std::to_string(tile.x));
    replaceAll(url, "{y}", std::to_string(tile.y));
    return url;
}

std::string UrlTileSource::tileUrl(const TileId& tile) const { return urlOf(*_core, tile); }

// Zoom 3, x 4, y 2 becomes 3/4/2.tile under the cache folder. The extension has to stay the one
// TileDiskCache's scan looks for, or tiles from earlier runs would not count towards its limit.
std::string UrlTileSource::cachePath(const Core& core, const TileId& tile) {
    return (std::filesystem::path(core.cacheFolder) / std::to_string(tile.zoom) / std::to_string(tile.x) /
            (std::to_string(tile.y) + ".tile"))
        .string();
}

void UrlTileSource::requestTile(const TileId& tile, TileAnswer answered) {
    if (!_core->valid || tile.zoom < 0 || tile.zoom > MAX_ZOOM || _core->refused.count(tile)) {
        answerOnMain(std::move(answered), nullptr);
        return;
    }
    // A new request overrides an earlier cancelTile; with the mark left in place, fetch would
    // answer this one with nullptr.
    _core->calledOff.erase(tile);
    // The cache is looked at on the worker; what it cannot answer comes back here to be fetched.
    std::weak_ptr<Core> weak = _core;
    _core->worker.run([weak, tile, path = cachePath(*_core, tile), answered = std::move(answered)]() mutable {
        std::error_code ec;
        const bool copy = std::filesystem::exists(path, ec);
        const std::optional<TileCacheRules> rules = copy ? readRules(path) : std::nullopt;
        if (copy && isFresh(path, rules)) {
            if (auto image = readCached(path)) {
                if (auto core = weak.lock()) core->disk->used(path);
                return answerOnMain(std::move(answered), std::move(image));
            }
        }
        // The validators travel with the request, so startWaiting can ask whether the stale copy
        // is still good without reading files on the main thread.
        Fetch f{tile, std::move(answered), copy, rules ? rules->etag : "", rules ? rules->lastModified : ""};
        engine::MainThread::post([weak, f = std::move(f)]() mutable {
            if (auto core = weak.lock()) fetch(core, std::move(f));
            else f.answered(nullptr);
        });
    });
}

// A tile still in the queue is answered with nullptr and taken out. One already sent is not
// stopped: it is no longer in waiting, and its reply goes through finished as usual.
void UrlTileSource::cancelTile(const TileId& tile) {
    _core->calledOff.insert(tile);  // in case its cache lookup is still on the worker
    auto& waiting = _core->waiting;
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        if (it->tile != tile) continue;
        answerOnMain(std::move(it->answered), nullptr);
        waiting.erase(it);
        _core->calledOff.erase(tile);
        return;
    }
}

void UrlTileSource::fetch(const std::shared_ptr<Core>& core, Fetch f) {
    // erase returns 1 when the mark was there, so the check also uses the mark up.
    if (core->calledOff.erase(f.tile)) return f.answered(nullptr);  // the map left it meanwhile
    // Waiting out a server error: the stale copy, if there is one, stands in meanwhile.
    if (auto retry = core->retries.find(f.tile);
        retry != core->retries.end() && std::chrono::steady_clock::now() < retry->second.notBefore) {
        // The file is read on the worker. Nothing here schedules another attempt; the server is
        // asked again by a request that arrives after notBefore.
        core->worker.run(
            [path = cachePath(*core, f.tile), stale = f.staleCopy, answered = std::move(f.answered)]() mutable {
                answerOnMain(std::move(answered), stale ? readCached(path) : nullptr);
            });
        return;
    }
    core->waiting.push_back(std::move(f));
    startWaiting(core);
}

// Sends queued tiles in order until the host has MAX_REQUESTS_PER_HOST running. It is called when
// a tile joins the queue and when a reply frees a slot, which together keep the queue moving.
void UrlTileSource::startWaiting(const std::shared_ptr<Core>& core) {
    int& running = core->runningPerHost[core->host];
    while (running < MAX_REQUESTS_PER_HOST && !core->waiting.empty()) {
        Fetch f = std::move(core->waiting.front());
        core->waiting.pop_front();
        ++running;
        std::weak_ptr<Core> weak = core;
        // Read before the move below: the arguments of one call are evaluated in no set order.
        HttpRequest request{urlOf(*core, f.tile)};
        // Conditional headers go out only with a copy on disk, since a 304 reply brings no image
        // of its own.
        if (f.staleCopy && !f.etag.empty()) request.headers.emplace_back("If-None-Match", f.etag);
        if (f.staleCopy && !f.lastModified.empty()) request.headers.emplace_back("If-Modified-Since", f.lastModified);
        Services::http().send(request, [weak, f = std::move(f)](const HttpResponse& r) mutable {
            auto core = weak.lock();
            if (!core) return f.answered(nullptr);
            // The slot is given back before startWaiting looks for room; the other way round, a
            // host at its limit would start nothing new.
            --core->runningPerHost[core->host];
            startWaiting(core);
            finished(core, std::move(f), r);
        });
    }
}

void UrlTileSource::finished(const std::shared_ptr<Core>& core, Fetch f, const HttpResponse& r) {
    const std::string path = cachePath(*core, f.tile);
    const long status = r.isNetworkError ? 0 : r.statusCode;
    // A 4xx status is taken as final, and requestTile stops asking for the tile. 408 and 429 are
    // passing conditions, so they are retried like a 5xx or a network error, which counts as
    // status 0.
    const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
    const bool failed = status == 0 || status >= 500 || status == 408 || status == 429;
    if (refused) {
        core->refused.insert(f.tile);
    } else if (failed) {
        Retry& retry = core->retries[f.tile];
        ++retry.failures;
        // The wait doubles with each failure in a row: the first gives FIRST_RETRY_S, the fourth
        // eight times that, up to LONGEST_RETRY_S.
        double wait = std::min(LONGEST_RETRY_S, FIRST_RETRY_S * std::exp2(static_cast<double>(retry.failures - 1)));
        const std::string after = r.header("Retry-After");
        // Only the form in seconds is used; a date is ignored. At most six digits keeps stod in
        // range, and the value can lengthen the wait but not shorten it.
        if (!after.empty() && after.find_first_not_of("0123456789") == std::string::npos && after.size() < 7)
            wait = std::min(LONGEST_RETRY_S, std::max(wait, std::stod(after)));
        retry.notBefore =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(wait * 1000));
    } else {
        // A reply that is no failure clears the count, so a later failure starts again from the
        // shortest wait.
        core->retries.erase(f.tile);
    }
    std::weak_ptr<Core> weak = core;
    const bool revalidated = status == 304 && f.staleCopy;
    const bool ok = status == 200 && !r.text.empty();
    // r is only a reference, so what the job needs from it is copied in. The freshness counts from
    // now, not from when the worker gets to the job.
    core->worker.run([weak, path, ok, revalidated, stale = f.staleCopy, rules = cacheRulesOf(r, epochSeconds()),
                      bytes = ok ? r.text : std::string(), answered = std::move(f.answered)]() mutable {
        auto core = weak.lock();
        if (revalidated) {
            // Still good: the copy is kept, with the freshness the server gave it now.
            TileCacheRules kept = readRules(path).value_or(TileCacheRules{});
            // Without a new freshness a date is written out, because the tile file keeps its old
            // time and isFresh would find the copy stale again by age.
            if (rules.freshUntil) kept.freshUntil = rules.freshUntil;
            else
                kept.freshUntil =
                    epochSeconds() + std::chrono::duration_cast<std::chrono::seconds>(CACHE_FRESH_FOR).count();
            if (!rules.etag.empty()) kept.etag = rules.etag;
            if (!rules.lastModified.empty()) kept.lastModified = rules.lastModified;
            auto image = readCached(path);
            if (image && core && writeRules(path, kept)) core->disk->used(path);
            return answerOnMain(std::move(answered), std::move(image));
        }
        if (ok) {
            std::vector<uint8_t> data(bytes.begin(), bytes.end());
            // Decoding comes before storing, so a 200 reply that is not an image, such as an error
            // page, does not replace the cached tile.
            if (auto image = decodeTileImage(data)) {
                if (rules.store && core) {
                    std::error_code ec;
                    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
                    // Both files have to be on disk before written is called, since it measures
                    // them.
                    if (engine::writeFileBytes(path, data) && writeRules(path, rules)) core->disk->written(path);
                } else if (core) {
                    core->disk->removed(path);  // the server asks that it not be kept
                }
                return answerOnMain(std::move(answered), std::move(image));
            }
        }
        // Errors, refusals and bodies that do not decode end here, with the stale copy if there
        // was one.
        answerOnMain(std::move(answered), stale ? readCached(path) : nullptr);
    });
}

}  // namespace services
