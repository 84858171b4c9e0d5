// The url: tile source against a tile server on loopback, through the app's real HTTP client:
// the headers it sends, the server's caching rules kept (fresh copies, ETag revalidation, no-store),
// refused tiles never asked again, server errors retried later, two requests at most at once,
// tiles the map has left never fetched, and the attribution.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "LoopbackTileServer.h"
#include "TileFixtures.h"
#include "engine/core/Log.h"
#include "services/Services.h"
#include "services/http/linux/CurlHttpClient.h"
#include "services/map/linux/UrlTileSource.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::LoopbackTileServer;

namespace {

// Each test tells a loopback server how to answer, asks a UrlTileSource for tiles, then checks
// both the images that came and the requests the server counted. Answers are awaited by running
// frames, so a test has to keep calling runFrame until its callbacks have fired. A server answer
// has to be in place before the tile is asked for. The cache lies in the fixture's temporary
// folder, and a second source opened on the same folder plays the part of a later run.
const engine::Color32 TILE_RED{200, 30, 30, 255}, TILE_BLUE{30, 30, 200, 255};

// PNG data holds zero bytes, so the string is built from both iterators; built from a bare char
// pointer it would end at the first zero.
std::string png(engine::Color32 c) {
    const auto bytes = testing_support::pngOf(c, 64);
    return std::string(bytes.begin(), bytes.end());
}

class UrlTileServer : public ::testing::Test {
protected:
    void SetUp() override {
        log = engine::CaptureLogSink::attach();
        // The sources below are handed no client, so it has to be bound before a test body makes
        // one.
        Services::bind<HttpClient>(std::make_shared<CurlHttpClient>());
    }
    // Asks and runs frames until answered; whether an image came.
    bool fetch(UrlTileSource& source, TileId tile) {
        // Shared with the callback by value: if the wait times out, fetch returns while the source
        // may still hold the callback, which must not write to dead locals.
        auto done = std::make_shared<int>(0);
        auto image = std::make_shared<bool>(false);
        source.requestTile(tile, [done, image](std::shared_ptr<engine::Texture> t) {
            ++*done;
            *image = t != nullptr;
        });
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (*done == 0 && std::chrono::steady_clock::now() < deadline) {
            testing_support::runFrame();
            std::this_thread::sleep_for(1ms);
        }
        // 0 means the deadline passed without an answer, 2 that one request was answered twice.
        EXPECT_EQ(*done, 1);
        return *image;
    }
    LoopbackTileServer server;
    testing_support::TempDir dir;
    std::shared_ptr<engine::CaptureLogSink> log;
};

TEST_F(UrlTileServer, NamesTheAppKeepsFreshTilesAndRevalidatesStaleOnesWithTheirETag) {
    const std::string fresh = LoopbackTileServer::path(12, 1, 1), stale = LoopbackTileServer::path(12, 1, 2),
                      expired = LoopbackTileServer::path(12, 1, 3), unkept = LoopbackTileServer::path(12, 1, 4);
    server.tile(fresh, {200, png(TILE_RED), "Cache-Control: public, max-age=3600\r\n", "", 0ms});
    // The quotes are part of an ETag's value, so the If-None-Match checked below has to carry them
    // too.
    server.tile(stale, {200, png(TILE_BLUE), "Cache-Control: max-age=0\r\n", "\"blue-1\"", 0ms});
    // A date long past makes the copy stale at once, as max-age=0 does, but through the older
    // header.
    server.tile(expired, {200, png(TILE_RED), "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n", "\"red-7\"", 0ms});
    server.tile(unkept, {200, png(TILE_RED), "Cache-Control: no-store\r\n", "", 0ms});
    {
        // The inner scope destroys this source before the next one opens the folder, so the second
        // starts without anything the first object held.
        UrlTileSource source(server.templ(), dir.file("map-tiles"));
        for (const TileId t : {TileId{12, 1, 1}, TileId{12, 1, 2}, TileId{12, 1, 3}, TileId{12, 1, 4}})
            EXPECT_TRUE(fetch(source, t));
    }
    // The next run: the fresh one from the cache, the stale ones asked with their ETag (and kept
    // on 304), the unkept one fetched whole again.
    UrlTileSource source(server.templ(), dir.file("map-tiles"));
    // A 304 has no body, so for the two stale tiles an image can only come from the copy on disk.
    for (const TileId t : {TileId{12, 1, 1}, TileId{12, 1, 2}, TileId{12, 1, 3}, TileId{12, 1, 4}})
        EXPECT_TRUE(fetch(source, t)) << t.y;
    EXPECT_EQ(server.hits(fresh), 1u);
    EXPECT_EQ(server.hits(stale), 2u);
    EXPECT_EQ(server.hits(expired), 2u);
    EXPECT_EQ(server.hits(unkept), 2u);
    const auto requests = server.log();
    // Both runs together: 1 for the fresh tile and 2 for each of the other three.
    ASSERT_EQ(requests.size(), 7u);
    for (const auto& r : requests) {
        std::string line = "GET " + r.path;
        for (const auto& [name, value] : r.headers) line += " | " + name + ": " + value;
        std::cout << "tile server log: " << line << "\n";
        ASSERT_TRUE(r.headers.count("user-agent")) << r.path;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.headers.at("user-agent").rfind("Ormaline/", 0), 0u) << r.headers.at("user-agent");
    }
    // Of a stale tile's two requests just the second can match, since the first run had no ETag to
    // send yet.
    auto revalidations = [&](const std::string& path, const std::string& etag) {
        int n = 0;
        for (const auto& r : requests)
            if (r.path == path && r.headers.count("if-none-match") && r.headers.at("if-none-match") == etag) ++n;
        return n;
    };
    EXPECT_EQ(revalidations(stale, "\"blue-1\""), 1);
    EXPECT_EQ(revalidations(expired, "\"red-7\""), 1);
    // What the server asked not to keep is not on disk.
    EXPECT_FALSE(std::filesystem::exists(source.cacheFolder() + "/12/1/4.tile"));
    // max-age=0 asks for a check before reuse, not for the copy to be dropped, so this file stays.
    EXPECT_TRUE(std::filesystem::exists(source.cacheFolder() + "/12/1/2.tile"));
}

TEST_F(UrlTileServer, ARefusedTileIsNeverAskedAgainAndAServerErrorWaitsBeforeTheNextTry) {
    const std::string missing = LoopbackTileServer::path(9, 3, 3), broken = LoopbackTileServer::path(9, 3, 4);
    server.tile(missing, {404, "", "", "", 0ms});
    server.tile(broken, {503, "", "", "", 0ms});
    UrlTileSource source(server.templ(), dir.file("map-tiles"));
    // fetch also expects a callback each time, so the three asks that never reach the server must
    // still be answered, with null.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(fetch(source, {9, 3, 3}));
    EXPECT_EQ(server.hits(missing), 1u) << "a 404 is asked once in a run";

    // Taken before the request, so the time since first is never shorter than the time since the
    // failure.
    const auto first = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch(source, {9, 3, 4}));
    EXPECT_FALSE(fetch(source, {9, 3, 4}));
    const auto second = std::chrono::steady_clock::now();
    // On a slow machine the wait may already be over by now, and a second request would be right;
    // the count is checked only when it cannot be.
    if (second - first < std::chrono::duration<double>(UrlTileSource::FIRST_RETRY_S)) {
        EXPECT_EQ(server.hits(broken), 1u) << "asked again before the wait was over";
    }
    // The source learns of the failure a little after first, so its wait ends a little later too;
    // the 100 ms cover that gap.
    std::this_thread::sleep_until(first + std::chrono::duration<double>(UrlTileSource::FIRST_RETRY_S) + 100ms);
    // Now it may ask again, and the server has mended.
    server.tile(broken, {200, png(TILE_RED), "", "", 0ms});
    EXPECT_TRUE(fetch(source, {9, 3, 4}));
    EXPECT_EQ(server.hits(broken), 2u);
}

TEST_F(UrlTileServer, NoMoreThanTwoRequestsAtOnceAndTilesLeftBehindAreNeverFetched) {
    // The 150 ms delay keeps requests open long enough to overlap, so that the server could see a
    // third one at once.
    for (int x = 0; x < 8; ++x) server.tile(LoopbackTileServer::path(10, x, 0), {200, png(TILE_BLUE), "", "", 150ms});
    UrlTileSource source(server.templ(), dir.file("map-tiles"));
    int answered = 0, images = 0;
    for (int x = 0; x < 8; ++x)
        source.requestTile({10, x, 0}, [&](std::shared_ptr<engine::Texture> t) {
            ++answered;
            images += t != nullptr;
        });
    // Once the first two are out, the map pans away from the last four.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Eight asked for less two sent leaves six waiting.
    while (source.waitingCount() < 6 && std::chrono::steady_clock::now() < deadline) {
        testing_support::runFrame();
        std::this_thread::sleep_for(1ms);
    }
    // A cancelled tile still owes its callback, with null: the loop below waits for all 8 answers,
    // while only 4 bring an image.
    for (int x = 4; x < 8; ++x) source.cancelTile({10, x, 0});
    while (answered < 8 && std::chrono::steady_clock::now() < deadline) {
        testing_support::runFrame();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(answered, 8);
    EXPECT_EQ(images, 4);
    EXPECT_LE(server.mostAtOnce(), 2);
    EXPECT_EQ(server.log().size(), 4u);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(server.hits(LoopbackTileServer::path(10, x, 0)), 0u) << x;
}

TEST_F(UrlTileServer, TheServersCreditIsTheSourcesAttribution) {
    UrlTileOptions options;
    options.attribution = "© Example Map Makers";
    UrlTileSource source(server.templ(), dir.file("map-tiles"), options);
    EXPECT_EQ(source.attribution(), "© Example Map Makers");
    EXPECT_EQ(UrlTileSource(server.templ(), dir.file("map-tiles")).attribution(), "");
    // The options above set only the attribution, so these are the limits a source has when the
    // zooms are left alone.
    EXPECT_EQ(source.minZoom(), 2);
    EXPECT_EQ(source.maxZoom(), 19);
}

}  // namespace
