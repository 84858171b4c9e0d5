// The tile sources chosen by --tiles: an MBTiles database and a tile folder made by the tests,
// a tile server (through a scripted HTTP client) with its on-disk cache, and no source at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <thread>

#include "TileFixtures.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/map/NoTileSource.h"
#include "services/map/linux/DirectoryTileSource.h"
#include "services/map/linux/MbTilesSource.h"
#include "services/map/linux/OfflineTileSource.h"
#include "services/map/linux/TileImages.h"
#include "services/map/linux/TileSetting.h"
#include "services/map/linux/TileSourceBackend.h"
#include "services/map/linux/TileWorker.h"
#include "services/map/linux/UrlTileSource.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::TempDir;

namespace {

const engine::Color32 RED{200, 30, 30, 255}, GREEN{30, 200, 30, 255}, BLUE{30, 30, 200, 255};

// `arrived` is kept apart from `image` because a null image is a valid answer: the source has no
// such tile.
struct Answer {
    bool arrived = false;
    std::shared_ptr<engine::Texture> image;
};

// Asks for a tile and runs frames until the answer has come.
Answer fetchTile(StreetMapService& source, TileId tile) {
    // The callback shares ownership of the answer, so one that comes after the deadline still
    // writes to live memory.
    auto answer = std::make_shared<Answer>();
    source.requestTile(tile, [answer](std::shared_ptr<engine::Texture> image) {
        answer->arrived = true;
        answer->image = std::move(image);
    });
    EXPECT_FALSE(answer->arrived) << "never answered inside the request";
    // The deadline turns an answer that never comes into a test failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answer->arrived && std::chrono::steady_clock::now() < deadline) {
        // Answers are delivered while a frame runs, so waiting without frames would never end. The
        // short sleep gives the worker thread time in between.
        testing_support::runFrame();
        if (!answer->arrived) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(answer->arrived);
    return *answer;
}

// Samples the middle to keep clear of the marked corner pixel. The answer must hold an image.
engine::Color32 centreColour(const Answer& a) {
    return a.image->getPixel32(a.image->width() / 2, a.image->height() / 2);
}

}  // namespace

TEST(MbTilesSource, ServesTilesByTheirNorthCountedRowAndNothingElse) {
    TempDir dir;
    // At zoom 1, the north-west tile (y 0) is stored as TMS row 1.
    ASSERT_TRUE(testing_support::writeMbTiles(dir.file("city.mbtiles"),
                                              {{"name", "city"}, {"format", "png"}, {"minzoom", "1"}, {"maxzoom", "2"}},
                                              {{1, 0, 1, testing_support::pngOf(RED)},
                                               {1, 0, 0, testing_support::pngOf(GREEN)},
                                               {2, 3, 0, testing_support::pngOf(BLUE)},
                                               {2, 1, 1, {'n', 'o', 't', ' ', 'p', 'n', 'g'}}}));
    const auto modified = std::filesystem::last_write_time(dir.file("city.mbtiles"));
    MbTilesSource source(dir.file("city.mbtiles"));
    ASSERT_TRUE(source.isOpen());
    EXPECT_EQ(source.minZoom(), 1);
    EXPECT_EQ(source.maxZoom(), 2);

    // An empty colour means that an answer must come but without an image.
    struct Case {
        TileId tile;
        std::optional<engine::Color32> colour;
    } cases[] = {
        {{1, 0, 0}, RED},          {{1, 0, 1}, GREEN}, {{2, 3, 3}, BLUE}, {{1, 1, 1}, std::nullopt},  // not in the file
        {{2, 1, 2}, std::nullopt},                                                                    // not an image
        {{0, 0, 0}, std::nullopt},  // outside the zoom range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tile.zoom) + "/" + std::to_string(c.tile.x) + "/" + std::to_string(c.tile.y));
        Answer a = fetchTile(source, c.tile);
        ASSERT_EQ(a.image != nullptr, c.colour.has_value());
        // Tiles without an image end here, before the pixels are read.
        if (!c.colour) continue;
        EXPECT_EQ(centreColour(a), *c.colour);
        // The marked pixel is south-west in the fixture, so finding it at (0, 0) shows that
        // decoding did not turn the image upside down.
        EXPECT_EQ(a.image->getPixel32(0, 0), (engine::Color32{1, 2, 3, 255})) << "rows bottom-up like every texture";
    }
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("city.mbtiles")), modified) << "opened read-only";
}

TEST(MbTilesSource, ItsCreditIsTheMetadatasAttributionAsPlainText) {
    TempDir dir;
    // Tags are dropped, named and numeric entities become characters, and a line break becomes a
    // space. That is why the first case ends up with two spaces before "contributors".
    const std::pair<const char*, const char*> cases[] = {
        {"<a href=\"https://example.org/copyright\">&copy; Example Mappers</a>\n contributors",
         "\u00a9 Example Mappers  contributors"},
        {"Data &amp; tiles &#169; 2026", "Data & tiles \u00a9 2026"},
        {"Tiles by the city survey", "Tiles by the city survey"},
        {"", ""},
    };
    int n = 0;
    for (const auto& [stored, shown] : cases) {
        // Each case gets a file of its own, since the fixture cannot create its tables twice in
        // one database.
        const std::string file = dir.file("credit" + std::to_string(n++) + ".mbtiles");
        std::vector<std::pair<std::string, std::string>> metadata{{"format", "png"}};
        // For the empty case no row is written at all, so it covers metadata that lacks an
        // attribution.
        if (*stored) metadata.emplace_back("attribution", stored);
        ASSERT_TRUE(testing_support::writeMbTiles(file, metadata, {{1, 0, 1, testing_support::pngOf(RED)}}));
        MbTilesSource source(file);
        EXPECT_EQ(source.attribution(), shown) << stored;
    }
}

TEST(MbTilesSource, ZoomsComeFromTheTilesWhenMetadataLacksThemAndUnusableFilesAreRefused) {
    TempDir dir;
    // With no metadata rows the range has to be taken from the tiles themselves: the lowest and
    // highest zoom stored are 3 and 5.
    ASSERT_TRUE(testing_support::writeMbTiles(
        dir.file("bare.mbtiles"), {},
        {{3, 0, 0, testing_support::pngOf(RED)}, {5, 0, 0, testing_support::pngOf(RED)}}));
    MbTilesSource bare(dir.file("bare.mbtiles"));
    EXPECT_EQ(bare.minZoom(), 3);
    EXPECT_EQ(bare.maxZoom(), 5);

    // The database itself is well formed; it is the declared format that makes it unusable.
    ASSERT_TRUE(testing_support::writeMbTiles(dir.file("vector.mbtiles"), {{"format", "pbf"}}, {{0, 0, 0, {1, 2, 3}}}));
    auto log = engine::CaptureLogSink::attach();
    for (const char* name : {"vector.mbtiles", "absent.mbtiles"}) {
        MbTilesSource refused(dir.file(name));
        EXPECT_FALSE(refused.isOpen()) << name;
        // A source that failed to open still has to answer, with no image, or callers would wait
        // for ever.
        EXPECT_FALSE(fetchTile(refused, {0, 0, 0}).image) << name;
    }
    EXPECT_TRUE(log->contains("only png and jpg"));
    EXPECT_TRUE(log->contains("absent.mbtiles"));
    // SQLite creates a missing file when opened with its default flags, so this shows that the
    // source does not open it that way.
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.mbtiles"))) << "never created";
}

TEST(DirectoryTileSource, ReadsZoomXYPngFilesAndTheZoomRangeOfItsFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("tiles/4/7"));
    // An empty zoom folder still counts, so this one sets the highest zoom to 6; "notes" is not a
    // number and must be passed over.
    std::filesystem::create_directories(dir.file("tiles/6"));
    std::filesystem::create_directories(dir.file("tiles/notes"));
    const auto png = testing_support::pngOf(GREEN);
    dir.write("tiles/4/7/5.png", std::string(png.begin(), png.end()));
    DirectoryTileSource source(dir.file("tiles"));
    EXPECT_EQ(source.minZoom(), 4);
    EXPECT_EQ(source.maxZoom(), 6);
    EXPECT_EQ(source.tilePath({4, 7, 5}), dir.file("tiles/4/7/5.png"));
    Answer found = fetchTile(source, {4, 7, 5});
    ASSERT_TRUE(found.image);
    EXPECT_EQ(centreColour(found), GREEN);
    // The first miss is inside the zoom range but has no file; the second is below the lowest
    // zoom.
    EXPECT_FALSE(fetchTile(source, {4, 7, 6}).image);
    EXPECT_FALSE(fetchTile(source, {2, 0, 0}).image);
}

// Whatever sits under a tile's name, the answer comes, the app goes on and exit does not wait:
// a folder, a FIFO nobody writes to, a device that never ends, a file far too big for a tile.
TEST(DirectoryTileSource, AnythingButATileFileIsRefusedWithoutReadingIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("tiles/3/1/2.png"));
    std::filesystem::create_directories(dir.file("tiles/3/1"));
    // Opening a FIFO for reading blocks until somebody opens it for writing, so the kind of file
    // has to be known before it is opened.
    ASSERT_EQ(mkfifo(dir.file("tiles/3/1/3.png").c_str(), 0600), 0);
    // The name is a link, and what counts is the device behind it: its size says nothing about how
    // much a read would return.
    std::filesystem::create_symlink("/dev/zero", dir.file("tiles/3/1/4.png"));
    {
        std::ofstream huge(dir.file("tiles/3/1/5.png"), std::ios::binary);
        // Writing one byte at this offset makes the file MAX_TILE_FILE_BYTES + 1 long, the
        // smallest size that is over the bound.
        huge.seekp(static_cast<std::streamoff>(MAX_TILE_FILE_BYTES));  // sparse: no disk taken
        huge.put('\0');
    }
    const auto png = testing_support::pngOf(BLUE);
    dir.write("tiles/3/1/6.png", std::string(png.begin(), png.end()));

    auto log = engine::CaptureLogSink::attach();
    {
        DirectoryTileSource source(dir.file("tiles"));
        // The four are fetched one after another from the same source, so each refusal must leave
        // the worker able to take the next job.
        for (int y : {2, 3, 4, 5}) EXPECT_FALSE(fetchTile(source, {3, 1, y}).image) << y;
        EXPECT_TRUE(log->contains("2.png\" cannot be used: it is a folder"));
        EXPECT_TRUE(log->contains("3.png\" cannot be used: it is not a regular file"));
        EXPECT_TRUE(log->contains("4.png\" cannot be used: it is not a regular file"));
        EXPECT_TRUE(log->contains("5.png\" cannot be used: the file is"));
        Answer good = fetchTile(source, {3, 1, 6});
        ASSERT_TRUE(good.image) << "the worker goes on after the refusals";
        EXPECT_EQ(centreColour(good), BLUE);
        EXPECT_FALSE(fetchTile(source, {3, 1, 7}).image);
        // A missing tile is ordinary in a folder that covers only part of the world, so it gets no
        // image and no line in the log.
        EXPECT_FALSE(log->contains("7.png")) << "a tile that is not there is no news";
    }  // the source and its worker go here; a blocked read would hold this up for ever
    engine::Log::removeSink(log);
}

TEST(TileWorker, AJobThatThrowsIsLoggedAndTheNextOneRuns) {
    auto log = engine::CaptureLogSink::attach();
    // Atomic because the worker's thread sets it while the test's thread polls it. It is declared
    // outside the block so that it outlives the worker.
    std::atomic<bool> ran{false};
    {
        TileWorker worker;
        // An exception that leaves a thread's function ends the whole program, so the worker has
        // to catch it around each job.
        worker.run([] { throw std::ios_base::failure("basic_filebuf::underflow error reading the file"); });
        worker.run([&] { ran = true; });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!ran && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(ran);
    // The logged line must carry the exception's own text, not just the fact of a failure.
    EXPECT_TRUE(log->contains("A map tile job failed: basic_filebuf::underflow"));
    engine::Log::removeSink(log);
}

// Every test gets a fresh scripted client and an empty folder, so request counts start at zero and
// no cached tile carries over.
class UrlTileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        http = std::make_shared<FakeHttpClient>();
        // Bound before a test makes its source, so requests go to the scripted client and not to
        // the network.
        Services::bind<HttpClient>(http);
    }
    static std::string bytesOf(engine::Color32 c) {
        auto png = testing_support::pngOf(c);
        return std::string(png.begin(), png.end());
    }
    const std::string templ = "https://tiles.example.com/{z}/{x}/{y}.png?key=sk.secret-key";
    // Spells out the address a tile must be fetched from, independently of the source's own
    // tileUrl, so the two can be compared.
    std::string url(int z, int x, int y) const {
        return "https://tiles.example.com/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) +
               ".png?key=sk.secret-key";
    }
    std::shared_ptr<FakeHttpClient> http;
    TempDir dir;
};

TEST_F(UrlTileSourceTest, FetchesOnceThenServesFromTheDiskCacheNamedWithoutTheKey) {
    http->respondText(url(12, 2100, 1360), bytesOf(BLUE));
    {
        UrlTileSource source(templ, dir.file("map-tiles"));
        EXPECT_EQ(source.tileUrl({12, 2100, 1360}), url(12, 2100, 1360));
        // The key is part of the template, so a folder named after the whole template would put it
        // on disk.
        EXPECT_EQ(source.cacheFolder().find("secret"), std::string::npos);
        Answer a = fetchTile(source, {12, 2100, 1360});
        ASSERT_TRUE(a.image);
        EXPECT_EQ(centreColour(a), BLUE);
    }
    ASSERT_EQ(http->requests.size(), 1u);
    // The next run finds it on disk, even with the server gone.
    http->respond(url(12, 2100, 1360), HttpResponse{true, 0, "", "unreachable"});
    // A second source with the same template and folder stands for the next run; it has to arrive
    // at the same cache folder to find the tile.
    UrlTileSource again(templ, dir.file("map-tiles"));
    Answer cached = fetchTile(again, {12, 2100, 1360});
    ASSERT_TRUE(cached.image);
    EXPECT_EQ(centreColour(cached), BLUE);
    EXPECT_EQ(http->requests.size(), 1u) << "no request for a fresh cached tile";
}

TEST_F(UrlTileSourceTest, OnlyImagesAreCachedAndAStaleCopyStandsInWhenTheServerFails) {
    UrlTileSource source(templ, dir.file("map-tiles"));
    // A web page sent in place of a tile must be told by its content, since this answer does not
    // name an error status, unlike the 404 after it.
    http->respondText(url(3, 1, 1), "<html>quota exceeded</html>");
    http->respondText(url(3, 1, 2), "not found", 404);
    EXPECT_FALSE(fetchTile(source, {3, 1, 1}).image);
    EXPECT_FALSE(fetchTile(source, {3, 1, 2}).image);
    size_t files = 0;
    // The folder may not exist when nothing was cached, and iterating over a missing folder
    // throws.
    if (std::filesystem::exists(source.cacheFolder()))
        for (auto& e : std::filesystem::recursive_directory_iterator(source.cacheFolder()))
            files += e.is_regular_file();
    EXPECT_EQ(files, 0u);

    http->respondText(url(3, 2, 2), bytesOf(RED));
    ASSERT_TRUE(fetchTile(source, {3, 2, 2}).image);
    const std::string cached = source.cacheFolder() + "/3/2/2.tile";
    ASSERT_TRUE(std::filesystem::exists(cached));
    // Setting the file's time back 40 days makes the copy stale, so the source has to ask the
    // server again before it falls back on it.
    std::filesystem::last_write_time(cached,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    http->respond(url(3, 2, 2), HttpResponse{true, 0, "", "unreachable"});
    Answer stale = fetchTile(source, {3, 2, 2});
    ASSERT_TRUE(stale.image) << "an old copy beats the grid";
    EXPECT_EQ(centreColour(stale), RED);
    // The four are the page, the 404, the first fetch of the red tile and the new try for its
    // stale copy.
    EXPECT_EQ(http->requests.size(), 4u) << "the old copy was asked for again";
}

TEST_F(UrlTileSourceTest, NoMoreThanTwoRequestsRunAtOnceForOneServer) {
    // With answers held, requests that have started stay pending and can be counted.
    http->hold = true;
    UrlTileSource source(templ, dir.file("map-tiles"));
    int answered = 0;
    for (int x = 0; x < 10; ++x) source.requestTile({5, x, 3}, [&](std::shared_ptr<engine::Texture>) { ++answered; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Requests start some time after requestTile returns, so the test waits until the limit is
    // reached or time runs out.
    while (http->pendingCount() < size_t(UrlTileSource::MAX_REQUESTS_PER_HOST) &&
           std::chrono::steady_clock::now() < deadline) {
        testing_support::runFrame();
        std::this_thread::sleep_for(1ms);
    }
    // Further frames give a third request the chance to start; without them the count could be
    // right only because it was read early.
    testing_support::runFrames(5);
    EXPECT_EQ(http->pendingCount(), size_t(UrlTileSource::MAX_REQUESTS_PER_HOST));
    // Finishing requests makes room for the waiting ones, so release is repeated until all ten are
    // answered.
    while (answered < 10 && std::chrono::steady_clock::now() < deadline + 5s) {
        http->release();
        testing_support::runFrame();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(answered, 10);
    // Ten requests for ten tiles: none was dropped while it waited and none was sent twice.
    EXPECT_EQ(http->requests.size(), 10u);
}

TEST(TileSourceBackend, TheSettingChoosesTheSource) {
    TempDir dir;
    ASSERT_TRUE(testing_support::writeMbTiles(dir.file("a.mbtiles"), {}, {{2, 0, 0, testing_support::pngOf(RED)}}));
    const std::string cache = dir.file("data/map-tiles");
    auto log = engine::CaptureLogSink::attach();
    EXPECT_NE(dynamic_cast<MbTilesSource*>(makeTileSource("mbtiles:" + dir.file("a.mbtiles"), cache).get()), nullptr);
    std::filesystem::create_directories(dir.file("tiles/0"));
    EXPECT_NE(dynamic_cast<DirectoryTileSource*>(makeTileSource("dir:" + dir.file("tiles"), cache).get()), nullptr);
    auto url = makeTileSource("url:https://t.example/{z}/{x}/{y}.png", cache);
    ASSERT_NE(dynamic_cast<UrlTileSource*>(url.get()), nullptr);
    // rfind with position 0 matches only at the start, so this checks that the cache folder lies
    // under the given root.
    EXPECT_EQ(dynamic_cast<UrlTileSource*>(url.get())->cacheFolder().rfind(dir.file("data/map-tiles"), 0), 0u);
    EXPECT_NE(dynamic_cast<NoTileSource*>(makeTileSource("none", cache).get()), nullptr);
    // Read before the bad settings are tried: a usable setting must log nothing.
    EXPECT_TRUE(log->lines().empty());

    // An unknown kind and a url without its placeholders both fall back to a source without tiles,
    // each with one line in the log.
    EXPECT_NE(dynamic_cast<NoTileSource*>(makeTileSource("wms:https://x.example/?token=sk.hidden", cache).get()),
              nullptr);
    EXPECT_EQ(makeTileSource("url:https://x.example/tiles.png?token=sk.hidden", cache)->maxZoom(), -1)
        << "no {z}/{x}/{y}";
    EXPECT_EQ(log->lines().size(), 2u);
    // The refused setting may carry a token, so its text must not be copied whole into the
    // message.
    for (auto& line : log->lines()) EXPECT_EQ(line.text.find("sk.hidden"), std::string::npos) << line.text;

    // Unset means the offline basemap (which draws the grid, with a line in the log, when the
    // build had no map data).
    EXPECT_NE(dynamic_cast<OfflineTileSource*>(makeTileSource("", cache).get()), nullptr);
    EXPECT_NE(dynamic_cast<OfflineTileSource*>(makeTileSource("offline", cache).get()), nullptr);

    Services::bind<StreetMapService>(makeTileSource("mbtiles:" + dir.file("a.mbtiles"), cache));
    // The database has no metadata, so the 2 comes from its single tile and shows that the bound
    // source is the one answering.
    EXPECT_EQ(Services::map().maxZoom(), 2);
    EXPECT_EQ(&Services::map(), &Services::map());
    Services::shutdown();
}

// A host without the offline basemap (the browser's) passes no maker, or one that has none: the
// offline setting then shows the grid, and every other kind is made as on Linux.
TEST(TileSourceBackend, AHostWithoutTheOfflineBasemapShowsTheGridForIt) {
    TempDir dir;
    const std::string cache = dir.file("data/map-tiles");
    std::string askedFor;
    // Notes the root it was given and then offers nothing, which is how a host that has a maker
    // but no basemap behaves.
    const OfflineTileMaker none = [&askedFor](const std::string& root) -> std::shared_ptr<StreetMapService> {
        askedFor = root;
        return nullptr;
    };
    for (const std::string setting : {"", "offline"}) {
        // Both ways of having no basemap are tried: no maker at all, and a maker that returns
        // null.
        EXPECT_NE(dynamic_cast<NoTileSource*>(makeTileSource(setting, cache, {}, nullptr).get()), nullptr) << setting;
        // Cleared for each setting, so that the check below cannot pass on the root noted in an
        // earlier round.
        askedFor.clear();
        EXPECT_NE(dynamic_cast<NoTileSource*>(makeTileSource(setting, cache, {}, none).get()), nullptr) << setting;
        EXPECT_EQ(askedFor, cache) << setting;
    }
    askedFor.clear();
    auto url = makeTileSource("url:https://t.example/{z}/{x}/{y}.png", cache, {}, none);
    ASSERT_NE(dynamic_cast<UrlTileSource*>(url.get()), nullptr);
    // The maxZoom check shows a working url source, since the grid's source reports -1.
    EXPECT_EQ(url->maxZoom(), UrlTileSource::MAX_ZOOM);
    std::filesystem::create_directories(dir.file("tiles/0"));
    EXPECT_NE(dynamic_cast<DirectoryTileSource*>(makeTileSource("dir:" + dir.file("tiles"), cache, {}, none).get()),
              nullptr);
    EXPECT_TRUE(askedFor.empty()) << "only the offline setting asks for the basemap";
}
