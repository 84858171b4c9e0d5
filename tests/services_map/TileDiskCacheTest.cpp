// The bound on a tile server's cache folder: least recently used tiles go first, and use is
// remembered across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "services/map/linux/TileDiskCache.h"
#include "support/TempDir.h"

using services::TileDiskCache;

namespace {

void writeBytes(const std::string& path, size_t n) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

}  // namespace

TEST(TileDiskCache, PastItsBoundTheLeastRecentlyUsedTilesGoAndTheRestStay) {
    testing_support::TempDir dir;
    const std::string root = dir.file("cache");
    auto tile = [&](const char* name) { return root + "/3/" + name + ".tile"; };
    {
        TileDiskCache cache(root, 3500);
        for (const char* name : {"a", "b", "c"}) {
            writeBytes(tile(name), 900);
            writeBytes(TileDiskCache::rulesPath(tile(name)), 100);
            cache.written(tile(name));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(cache.totalBytes(), 3000u);
        cache.used(tile("a"));  // a is shown again: b is now the oldest
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        writeBytes(tile("d"), 1000);
        cache.written(tile("d"));
        EXPECT_LE(cache.totalBytes(), 3500u);
        EXPECT_FALSE(std::filesystem::exists(tile("b")));
        EXPECT_FALSE(std::filesystem::exists(TileDiskCache::rulesPath(tile("b"))));
        for (const char* name : {"a", "c", "d"}) EXPECT_TRUE(std::filesystem::exists(tile(name))) << name;
    }
    // The next run counts what is there and keeps to the same order: c, then d, then a.
    TileDiskCache again(root, 2800);
    EXPECT_EQ(again.totalBytes(), 3000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    writeBytes(tile("e"), 500);
    again.written(tile("e"));
    EXPECT_LE(again.totalBytes(), 2800u);
    EXPECT_FALSE(std::filesystem::exists(tile("c")));
    EXPECT_TRUE(std::filesystem::exists(tile("a")));
    EXPECT_TRUE(std::filesystem::exists(tile("e")));
}
