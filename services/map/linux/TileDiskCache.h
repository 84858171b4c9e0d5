#pragma once
// The size bound of a tile server's cache folder: the tiles in it and their rule files are
// counted, and once they pass the limit the least recently used go until a tenth is free again.
// Use is remembered across runs as the rule file's time (the tile file's own time is its age).
// Used on the tile worker only: no locking.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace services {

class TileDiskCache {
public:
    TileDiskCache(std::string folder, std::uint64_t limitBytes);

    // A tile (and its rules file, path + ".rules") was written or rewritten.
    void written(const std::string& tilePath);
    // A cached tile was shown.
    void used(const std::string& tilePath);
    void removed(const std::string& tilePath);

    std::uint64_t totalBytes();
    std::uint64_t limitBytes() const { return _limit; }
    static std::string rulesPath(const std::string& tilePath) { return tilePath + ".rules"; }

private:
    struct Entry {
        std::uint64_t bytes = 0;
        std::filesystem::file_time_type lastUsed;
    };
    void _scan();
    void _measure(const std::string& tilePath, Entry& e) const;
    void _evict();

    std::string _folder;
    std::uint64_t _limit;
    bool _scanned = false;
    std::uint64_t _total = 0;
    std::unordered_map<std::string, Entry> _entries;
};

}  // namespace services
