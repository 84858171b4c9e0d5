/*
 * Keeps a running byte total of a folder's tiles and their rule files, and deletes the longest
 * unused ones once the total passes the limit. The folder is scanned once, on the first call that
 * needs the entries; after that written and removed adjust the total, so files changed by other
 * means go unnoticed. written ends in _evict, which deletes through removed.
 */
#include "services/map/linux/TileDiskCache.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"

namespace services {

namespace fs = std::filesystem;

TileDiskCache::TileDiskCache(std::string folder, std::uint64_t limitBytes)
    : _folder(std::move(folder)), _limit(std::max<std::uint64_t>(limitBytes, 1)) {}

void TileDiskCache::_measure(const std::string& tilePath, Entry& e) const {
    std::error_code ec;
    e.bytes = 0;
    const auto tileSize = fs::file_size(tilePath, ec);
    if (!ec) e.bytes += tileSize;
    const std::string rules = rulesPath(tilePath);
    const auto rulesSize = fs::file_size(rules, ec);
    if (!ec) e.bytes += rulesSize;
    // used touches only the rules file, so that file's time is preferred. The tile's own time
    // stands in when it cannot be read, and with neither the entry sorts as the oldest.
    auto when = fs::last_write_time(rules, ec);
    if (ec) when = fs::last_write_time(tilePath, ec);
    e.lastUsed = ec ? fs::file_time_type::min() : when;
}

void TileDiskCache::_scan() {
    if (_scanned) return;
    _scanned = true;
    std::error_code ec;
    if (!fs::is_directory(_folder, ec)) return;
    for (auto it = fs::recursive_directory_iterator(_folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Rule files are passed over here because _measure adds their size to their tile's.
        if (!it->is_regular_file(ec) || it->path().extension() != ".tile") continue;
        Entry e;
        _measure(it->path().string(), e);
        _total += e.bytes;
        _entries[it->path().string()] = e;
    }
}

void TileDiskCache::written(const std::string& tilePath) {
    _scan();
    Entry e;
    _measure(tilePath, e);
    e.lastUsed = fs::file_time_type::clock::now();
    auto& slot = _entries[tilePath];
    // The old size comes off first: this may be a rewrite, or the first scan may just have counted
    // the new file. A new slot holds 0.
    _total = _total - slot.bytes + e.bytes;
    slot = e;
    _evict();
}

void TileDiskCache::used(const std::string& tilePath) {
    _scan();
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(rulesPath(tilePath), now, ec);
    auto found = _entries.find(tilePath);
    if (found != _entries.end()) found->second.lastUsed = now;
}

void TileDiskCache::removed(const std::string& tilePath) {
    _scan();
    std::error_code ec;
    fs::remove(tilePath, ec);
    fs::remove(rulesPath(tilePath), ec);
    auto found = _entries.find(tilePath);
    if (found == _entries.end()) return;
    _total -= std::min(_total, found->second.bytes);
    _entries.erase(found);
}

std::uint64_t TileDiskCache::totalBytes() {
    _scan();
    return _total;
}

void TileDiskCache::_evict() {
    if (_total <= _limit) return;
    std::vector<std::pair<fs::file_time_type, std::string>> byAge;
    byAge.reserve(_entries.size());
    // The paths are copied because removed erases from _entries while the loop below runs.
    for (const auto& [path, e] : _entries) byAge.emplace_back(e.lastUsed, path);
    std::sort(byAge.begin(), byAge.end());
    // Stopping at nine tenths, 180 for a limit of 200, keeps the next small write from evicting
    // again.
    const std::uint64_t target = _limit - _limit / 10;
    size_t gone = 0;
    for (const auto& [when, path] : byAge) {
        if (_total <= target) break;
        removed(path);
        ++gone;
    }
    engine::Log::info("Map tile cache over " + std::to_string(_limit / (size_t{1024} * 1024)) + " MB: " + std::to_string(gone) +
                      " least recently used tiles removed");
}

}  // namespace services
