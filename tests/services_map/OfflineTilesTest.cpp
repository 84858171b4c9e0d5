// The offline basemap: its file checks, the tiles drawn from the build's data (land, water and
// labels where they belong, names carried across tile edges), and the tile source's cache.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TileFixtures.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "services/map/WebMercator.h"
#include "services/map/linux/OfflineBasemap.h"
#include "services/map/linux/OfflineTileRenderer.h"
#include "services/map/linux/OfflineTileSource.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::TempDir;

namespace {

// Compared exactly with the rendered pixels, so a change to the renderer's palette has to be made
// here as well.
constexpr engine::Color32 LAND{0xF1, 0xEE, 0xE7, 255}, WATER{0xA9, 0xCB, 0xE6, 255}, INK{0x1B, 0x24, 0x33, 255};

// Gives an empty string when the file cannot be opened, which the macro below turns into a skipped
// test.
std::string builtFile(const char* name) {
    const std::string path = engine::DataFolders::findResource(std::string("Map/") + name);
    return std::ifstream(path).good() ? path : "";
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper only the helper would end.
#define REQUIRE_MAP_DATA()                                                                \
    if (builtFile("basemap.bin").empty() || builtFile("places.bin").empty())             \
    GTEST_SKIP() << "no offline map data: scripts/setup.sh did not fetch it"

std::shared_ptr<const OfflineBasemap> builtBasemap() {
    return std::make_shared<const OfflineBasemap>(engine::DataFolders::findResource("Map/basemap.bin"));
}
std::shared_ptr<const GazetteerIndex> builtPlaces() {
    return std::make_shared<const GazetteerIndex>(engine::DataFolders::findResource("Map/places.bin"));
}

// Text, antialiased: any pixel well darker than land or water.
bool isInk(engine::Color32 c) { return c.r + c.g + c.b < 300; }

// Only exact matches count, so blended pixels along a coast belong to neither colour and the
// shares of land and water need not add up to 1.
double share(const engine::Texture& t, engine::Color32 c) {
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) n += t.getPixel32(x, y) == c;
    return double(n) / (t.width() * t.height());
}

// The pixel of a position in its tile, in the engine's rows (bottom-up).
engine::Color32 pixelAt(const engine::Texture& t, const TileId& tile, double latitude, double longitude) {
    // Scaled by the number of tiles across, the position's whole part is the tile and the rest is
    // the place inside it. Latitude 0, longitude 0 at zoom 0 gives 0.5 each way: in a 256-pixel
    // tile that is column 128 and row 128 from the top, which is row 127 from the bottom.
    const glm::dvec2 p = mercator::project(latitude, longitude) * double(mercator::tilesAcross(tile.zoom));
    const int x = static_cast<int>((p.x - tile.x) * t.width());
    const int yFromTop = static_cast<int>((p.y - tile.y) * t.height());
    return t.getPixel32(x, t.height() - 1 - yFromTop);
}

// Turns the asynchronous request into a plain call by running frames until the answer comes, for
// at most 20 s. A null result alone is a valid answer, so a separate flag records whether one
// arrived.
std::shared_ptr<engine::Texture> fetch(StreetMapService& source, const TileId& tile) {
    struct Answer {
        bool arrived = false;
        std::shared_ptr<engine::Texture> image;
    };
    // Shared with the callback, so an answer that comes after the deadline still writes to live
    // memory.
    auto answer = std::make_shared<Answer>();
    source.requestTile(tile, [answer](std::shared_ptr<engine::Texture> image) {
        answer->arrived = true;
        answer->image = std::move(image);
    });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!answer->arrived && std::chrono::steady_clock::now() < deadline) {
        testing_support::runFrame();
        if (!answer->arrived) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(answer->arrived);
    return answer->image;
}

}  // namespace

TEST(OfflineBasemap, RefusesFilesThatAreNotBasemaps) {
    TempDir dir;
    std::string header(sizeof(offlinemap::Header), '\0');
    std::memcpy(header.data(), offlinemap::MAGIC, 8);
    offlinemap::Header h{};
    std::memcpy(h.magic, offlinemap::MAGIC, 8);
    h.bandCount = 3;  // three bands promised, none there
    std::string promised(reinterpret_cast<const char*>(&h), sizeof h);
    // From least to most believable: an empty file, plain text, the right magic followed by zeros,
    // and a header that promises bands the file does not hold. Each must leave the basemap closed,
    // with a reason, and yield no cells when asked for a tile.
    for (const std::string& bytes : {std::string(), std::string("not a basemap at all, just text"), header, promised}) {
        dir.write("bad.bin", bytes);
        OfflineBasemap basemap(dir.file("bad.bin"));
        EXPECT_FALSE(basemap.isOpen()) << bytes.size();
        EXPECT_FALSE(basemap.why().empty());
        EXPECT_TRUE(basemap.cellsFor({3, 4, 2}).empty());
    }
}

TEST(OfflineTileSource, WithoutDataAnswersNoImageSoTheMapShowsItsGrid) {
    TempDir dir;
    OfflineTileSource source(std::make_shared<const OfflineBasemap>(dir.file("none.bin")),
                             std::make_shared<const GazetteerIndex>(dir.file("none.bin")), dir.file("cache"));
    EXPECT_FALSE(source.available());
    EXPECT_EQ(source.maxZoom(), -1);
    EXPECT_EQ(source.attribution(), "");
    EXPECT_EQ(fetch(source, {3, 4, 2}), nullptr);
    // A source without data must not even create its cache folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cache")));
}

// The shares are lower bounds, with 0.0 asking for nothing. The point's own pixel is checked as
// well, so a tile with the right mix but shifted or upside down can still be caught.
struct Scene {
    const char* what;
    double latitude, longitude;
    int zoom;
    double minLand, minWater;  // shares of the tile
    bool waterAtThePoint;
};

// googletest finds this by its argument's type and shows the place's name in messages in place of
// the raw bytes of the struct.
void PrintTo(const Scene& s, std::ostream* os) { *os << s.what; }

class OfflineTiles : public ::testing::TestWithParam<Scene> {};

TEST_P(OfflineTiles, ShowLandAndWaterWhereTheyAre) {
    REQUIRE_MAP_DATA();
    const Scene& s = GetParam();
    // Drawn without places, so that no label can cover the pixel that is checked.
    OfflineTileRenderer renderer(builtBasemap(), nullptr);
    const TileId tile = mercator::tileAt(s.latitude, s.longitude, s.zoom);
    auto image = renderer.render(tile);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 256);
    EXPECT_GE(share(*image, LAND), s.minLand) << s.what;
    EXPECT_GE(share(*image, WATER), s.minWater) << s.what;
    EXPECT_EQ(pixelAt(*image, tile, s.latitude, s.longitude), s.waterAtThePoint ? WATER : LAND) << s.what;
}

// The bounds on land tighten as the Paris tile shrinks around the city: 0.2 at zoom 3, 0.9 at zoom
// 8 and 0.99 from zoom 15 on, where hardly any other colour is allowed.
INSTANTIATE_TEST_SUITE_P(
    Places, OfflineTiles,
    ::testing::Values(Scene{"the whole world", 0.0, 0.0, 0, 0.2, 0.5, true},
                      Scene{"a quarter of the world", 48.0, 10.0, 1, 0.2, 0.3, false},
                      Scene{"mid-Atlantic", 35.0, -40.0, 3, 0.0, 0.6, true},
                      Scene{"Paris, zoom 3", 48.8584, 2.2945, 3, 0.2, 0.2, false},
                      Scene{"Paris, zoom 8", 48.8584, 2.2945, 8, 0.9, 0.0, false},
                      Scene{"Paris, zoom 15", 48.8584, 2.2945, 15, 0.99, 0.0, false},
                      Scene{"Paris, the deepest zoom", 48.8584, 2.2945, OfflineTileSource::MAX_ZOOM, 0.99, 0.0, false},
                      Scene{"Marseille's coast, zoom 8", 43.35, 5.45, 8, 0.3, 0.1, false},
                      Scene{"the sea off Marseille, zoom 12", 43.20, 5.35, 12, 0.0, 0.5, true},
                      Scene{"Lake Geneva, zoom 10", 46.45, 6.55, 10, 0.2, 0.2, true}),
    [](const ::testing::TestParamInfo<Scene>& info) {
        // googletest does not accept spaces or commas in test names, so "Paris, zoom 3" becomes
        // "Pariszoom3". The descriptions have to stay different from each other once stripped.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(OfflineTileLabels, NamePlacesAndGoOnAcrossTileEdges) {
    REQUIRE_MAP_DATA();
    OfflineTileRenderer withPlaces(builtBasemap(), builtPlaces());
    OfflineTileRenderer withoutPlaces(builtBasemap(), nullptr);
    const TileId paris = mercator::tileAt(48.8584, 2.2945, 8);
    auto labelled = withPlaces.render(paris);
    // 0.002 of a 256 by 256 tile is about 131 pixels of pure ink. The same tile without places
    // must have none, which shows that the ink comes from labels and not from the map beneath.
    EXPECT_GT(share(*labelled, INK), 0.002);
    EXPECT_EQ(share(*withoutPlaces.render(paris), INK), 0.0);

    // Wherever a label reaches the east edge of one tile, the next tile to the east goes on with
    // it: its first column is not bare land in those rows.
    int crossing = 0, continued = 0;
    // Goes over four seams between five neighbouring tiles, comparing the last column of the left
    // one with the first column of the right one, row by row.
    for (int dx = 0; dx < 4; ++dx) {
        const TileId left{paris.zoom, paris.x + dx, paris.y}, right{paris.zoom, paris.x + dx + 1, paris.y};
        auto a = withPlaces.render(left), b = withPlaces.render(right);
        for (int y = 0; y < 256; ++y) {
            // The channels of INK add up to 114, those of WATER to 602 and of LAND to 710, so the
            // limit of 300 also catches partly blended letters but no plain map.
            if (!isInk(a->getPixel32(255, y))) continue;
            ++crossing;
            continued += !(b->getPixel32(0, y) == LAND);
        }
    }
    // Without this the check below would pass on 0 >= 0 and prove nothing.
    ASSERT_GT(crossing, 0) << "no label reached an edge; pick other tiles";
    // Not every row has to go on, since a letter may end right at the edge; of 50 crossing rows,
    // 40 are enough.
    EXPECT_GE(continued, crossing * 8 / 10);
}

TEST(OfflineTileSource, DrawsOnceThenServesTheCachedTile) {
    REQUIRE_MAP_DATA();
    TempDir dir;
    OfflineTileSource source(builtBasemap(), builtPlaces(), dir.file("map-tiles"));
    EXPECT_EQ(source.maxZoom(), OfflineTileSource::MAX_ZOOM);
    EXPECT_NE(source.attribution().find("OpenStreetMap"), std::string::npos);
    EXPECT_NE(source.attribution().find("GeoNames"), std::string::npos);
    const TileId tile{4, 8, 5};
    auto drawn = fetch(source, tile);
    ASSERT_NE(drawn, nullptr);
    const std::string cached = source.cachePath(tile);
    ASSERT_TRUE(std::filesystem::exists(cached));
    // Searching backwards from position 0 can only match at the start, so this says that the path
    // begins with the cache folder.
    EXPECT_EQ(cached.rfind(dir.file("map-tiles"), 0), 0u);

    // What is in the cache is what comes back: a tile marked there shows the mark.
    ASSERT_TRUE(engine::writeFileBytes(cached, testing_support::pngOf({200, 30, 30, 255})));
    // Had the tile been drawn again or kept in memory, the map would come back instead of the red
    // mark.
    auto again = fetch(source, tile);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getPixel32(100, 100), (engine::Color32{200, 30, 30, 255}));

    // A cached file that is no image is drawn again, and the cache mended.
    ASSERT_TRUE(engine::writeFileBytes(cached, std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
    auto redrawn = fetch(source, tile);
    ASSERT_NE(redrawn, nullptr);
    // Pixel for pixel the same as the first drawing, so rendering a tile has to give the same
    // result each time.
    EXPECT_EQ(redrawn->pixels(), drawn->pixels());
    EXPECT_NE(engine::loadImageFile(cached), nullptr);
    // Marked once more, so that the wrapped request below can be recognised as this very tile.
    ASSERT_TRUE(engine::writeFileBytes(cached, testing_support::pngOf({200, 30, 30, 255})));

    // A tile east of the world's edge is the one it wraps to; rows off the world have no image.
    auto wrapped = fetch(source, {4, 8 + 16, 5});
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getPixel32(100, 100), (engine::Color32{200, 30, 30, 255}));
    EXPECT_EQ(fetch(source, {4, 3, 16}), nullptr);
    EXPECT_EQ(fetch(source, {OfflineTileSource::MAX_ZOOM + 1, 0, 0}), nullptr);
}
