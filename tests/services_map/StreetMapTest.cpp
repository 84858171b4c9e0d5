// The map component: projection onto its plane, which tiles it draws, stand-ins while tiles load,
// the deepest zoom of the source, and the neutral grid.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "TileFixtures.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/MeshRenderer.h"
#include "services/Services.h"
#include "services/map/NoTileSource.h"
#include "services/map/StreetMap.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/Frames.h"

using namespace services;
using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// Standard Web Mercator puts this spot in column 16829, row 10768 at zoom 15, far from every edge
// of the world, so a block of tiles around it is complete.
constexpr double LAT = 52.3731, LON = 4.8922;

// Googletest builds a new fixture for each test, so requests, images and zoom limits set on the
// fake in one test do not reach the next. Tests steer the source through `tiles` and see the
// effect through `map`.
class StreetMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        tiles = std::make_shared<FakeStreetMapService>();
        // The fake is bound before the component is added, so the map finds this source from its
        // first frame on. The fixture keeps its own pointer to the same object to read what was
        // asked of it.
        Services::bind<StreetMapService>(tiles);
        object = engine::SceneObject::create("Map");
        map = object->addComponent<StreetMap>();
    }
    std::shared_ptr<FakeStreetMapService> tiles;
    engine::SceneObject* object = nullptr;
    StreetMap* map = nullptr;
};

// Finds the drawn tile with this id, or null when the map does not draw it.
const StreetMap::DrawnTile* drawn(const StreetMap& map, const TileId& t) {
    // Static so that the returned pointer outlives the call. Each call refills the vector, so a
    // pointer from an earlier call must not be used after the next one.
    static std::vector<StreetMap::DrawnTile> all;
    all = map.drawnTiles();
    for (auto& d : all)
        if (d.tile == t) return &d;
    return nullptr;
}

}  // namespace

TEST_F(StreetMapTest, ProjectsOntoItsPlaneWithTheTileSizeOfTheZoom) {
    map->updateMap(LAT, LON, 15.0f);
    EXPECT_NEAR(map->centerLatitudeLongitude().x, LAT, 1e-12);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, LON, 1e-12);
    EXPECT_FLOAT_EQ(map->zoom(), 15.0f);

    // The object still stands at the origin, so the map's centre must come out as the world
    // origin.
    const glm::vec3 centre = map->geoToWorldPosition(LAT, LON);
    EXPECT_NEAR(glm::length(centre), 0.0f, 1e-4f);
    // One zoom-15 tile east is 360 / 2^15 degrees of longitude: one tile size along +X.
    const double tileDegrees = 360.0 / 32768;
    // At zoom 15 the step is about 0.010986 degrees. Latitude stays the same, so only x may
    // change.
    glm::vec3 east = map->geoToWorldPosition(LAT, LON + tileDegrees);
    EXPECT_NEAR(east.x, StreetMap::DEFAULT_TILE_WORLD_SIZE, 1e-3);
    EXPECT_NEAR(east.y, 0.0f, 1e-6);
    EXPECT_NEAR(east.z, 0.0f, 1e-3);
    EXPECT_GT(map->geoToWorldPosition(LAT + 0.001, LON).z, 0.0f) << "north is +Z";

    // Half a zoom level scales the plane by 2^0.5, so the same step in degrees now covers about
    // 1.414 tile sizes.
    map->updateMap(LAT, LON, 15.5f);
    EXPECT_NEAR(map->geoToWorldPosition(LAT, LON + tileDegrees).x, StreetMap::DEFAULT_TILE_WORLD_SIZE * std::sqrt(2.0f),
                1e-3);

    // The object's placement carries the plane.
    object->transform().position({10, 5, -3});
    glm::vec3 moved = map->geoToWorldPosition(LAT, LON);
    EXPECT_NEAR(moved.x, 10, 1e-4);
    EXPECT_NEAR(moved.y, 5, 1e-4);
    EXPECT_NEAR(moved.z, -3, 1e-4);
    // The object is still displaced here, so the way back has to undo its placement as well as the
    // projection. The two points lie on opposite sides of the centre in both axes.
    for (glm::dvec2 p : {glm::dvec2(LAT + 0.003, LON - 0.004), glm::dvec2(LAT - 0.01, LON + 0.02)}) {
        glm::dvec2 back = map->worldToGeoPosition(map->geoToWorldPosition(p.x, p.y));
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
    }
}

TEST_F(StreetMapTest, MovesAreHeldInsideTheWorldAndTheDateLineIsCrossedTheShortWay) {
    // Each argument is out of range in its own way: latitude stops at the Web Mercator limit,
    // longitude wraps (190 - 360 = -170), and zoom stops at 22.
    map->updateMap(89.0, 190.0, 30.0f);
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 85.05112877980659, 1e-9);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, -170.0, 1e-9);
    EXPECT_FLOAT_EQ(map->zoom(), 22.0f);
    // One value that is not a number voids the whole call: the valid zoom of 10 is not taken
    // either.
    map->updateMap(NAN, 0, 10);
    EXPECT_FLOAT_EQ(map->zoom(), 22.0f) << "a move to nowhere is ignored";

    map->updateMap(0.0, 179.99, 10.0f);
    glm::vec3 across = map->geoToWorldPosition(0.0, -179.99);
    EXPECT_GT(across.x, 0.0f) << "0.02 degrees east, not 359.98 west";
    // Zoom 10 has 1024 tiles around the world, so 0.02 degrees is 0.02 / 360 * 1024, about 0.057
    // of a tile. A projection that subtracted longitudes without wrapping would give a large
    // negative x.
    EXPECT_NEAR(across.x, 0.02 / 360 * 1024 * StreetMap::DEFAULT_TILE_WORLD_SIZE, 1e-2);
}

TEST_F(StreetMapTest, DrawsTheTilesAroundTheCentreWithImagesAsTheyArrive) {
    const TileId centre = mercator::tileAt(LAT, LON, 15);
    // Only the centre tile has an image in the fake; the other 24 are answered without one, which
    // lets the test tell pictures from grid.
    tiles->tiles[centre] = testing_support::solidTile({200, 0, 0, 255});
    // A fractional zoom draws the tiles of the whole level below it, enlarged: 15.3 uses zoom-15
    // tiles at 100 * 2^0.3, about 123.1 units.
    map->updateMap(LAT, LON, 15.3f);
    runFrame();  // first active frame: laid out, tiles asked for

    auto all = map->drawnTiles();
    // The default radius of 2 gives a block of 2 * 2 + 1 = 5 tiles a side, so 25.
    ASSERT_EQ(all.size(), 25u);
    // The ids go into a set because the drawn order is not part of what is checked. With 25
    // entries drawn and all 25 expected ids found, no tile is drawn twice.
    std::set<TileId> ids;
    for (auto& d : all) {
        ids.insert(d.tile);
        EXPECT_FALSE(d.hasImage) << "nothing has arrived yet";
        EXPECT_NEAR(d.size, 100 * std::exp2(0.3f), 1e-3);
    }
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) EXPECT_TRUE(ids.count({15, centre.x + dx, centre.y + dy}));
    EXPECT_EQ(tiles->requests.size(), 25u);

    // Answers come a frame after the request, so this second frame is the earliest at which the
    // image can show.
    runFrame();  // answers drained, layout follows
    const auto* c = drawn(*map, centre);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->hasImage);
    EXPECT_EQ(c->imageTile, centre);
    // Scale 1 and offset 0 mean the quad shows its whole image, as it must when the image belongs
    // to the very tile drawn.
    EXPECT_EQ(c->uvScaleOffset, glm::vec4(1, 1, 0, 0));
    // The centre tile holds the centre: its quad's square covers the origin.
    EXPECT_LE(std::abs(c->localCentre.x), c->size / 2);
    EXPECT_LE(std::abs(c->localCentre.z), c->size / 2);
    // Quads lie flat at height 0 with the tile's image on them; the rest show the grid.
    int withImage = 0;
    // Every child of the map object is taken to be a tile quad; a child without a renderer would
    // stop the test here.
    for (size_t i = 0; i < object->childCount(); ++i) {
        auto* renderer = object->child(i)->getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_NEAR(object->child(i)->transform().localPosition().y, 0.0f, 1e-6);
        EXPECT_NEAR(object->child(i)->transform().up().z, 1.0f, 1e-5) << "image north towards +Z";
        // Textures are compared by pointer, and the comparison adds 0 or 1, so the count shows how
        // many quads carry the fake's own image.
        withImage += renderer->material()->mainTexture() == tiles->tiles[centre];
        if (renderer->material()->mainTexture() != tiles->tiles[centre]) {
            EXPECT_EQ(renderer->material()->mainTexture(), StreetMap::gridTexture());
        }
    }
    EXPECT_EQ(withImage, 1);

    runFrame();
    // The 24 tiles answered without an image must be remembered as missing. Otherwise this third
    // frame would raise the count above 25.
    EXPECT_EQ(tiles->requests.size(), 25u) << "tiles with no image are not asked for every frame";
}

TEST_F(StreetMapTest, ACoarserTileStandsInWhileTheTileLoadsAndDeepZoomsUseTheDeepestSource) {
    const TileId parent = mercator::tileAt(LAT, LON, 14);
    tiles->tiles[parent] = testing_support::solidTile({0, 0, 200, 255});
    map->updateMap(LAT, LON, 14.0f);
    // One frame to ask and one to receive: the parent has to be loaded before it can stand in for
    // its children.
    runFrames(2);
    ASSERT_TRUE(drawn(*map, parent)->hasImage);

    // Held answers keep the zoom-15 requests pending, so any image drawn at that level has to be
    // borrowed.
    tiles->hold = true;  // zoom-15 tiles take their time
    map->updateMap(LAT, LON, 15.0f);
    const TileId child = mercator::tileAt(LAT, LON, 15);
    const auto* d = drawn(*map, child);
    ASSERT_TRUE(d->hasImage);
    EXPECT_EQ(d->imageTile, parent);
    // A tile has two children a side, so each of these is 0 or 1. For this spot the child is
    // column 16829 and the parent 8414, giving col 1; rows 10768 and 5384 give row 0.
    const float col = static_cast<float>(child.x - parent.x * 2), row = static_cast<float>(child.y - parent.y * 2);
    // Rows count from the north but the image's v from the south, hence 0.5 - row * 0.5. With col
    // 1 and row 0 the offset is (0.5, 0.5), the north-east quarter.
    EXPECT_EQ(d->uvScaleOffset, glm::vec4(0.5f, 0.5f, col * 0.5f, 0.5f - row * 0.5f)) << "its quarter of the parent";

    // A source that stops at 14 draws zoom 16 from zoom-14 images, and asks for nothing deeper.
    tiles->hold = false;
    // Held answers are let go before the list is cleared, so what is recorded afterwards belongs
    // to the move to zoom 16.
    tiles->release();
    tiles->highestZoom = 14;
    tiles->requests.clear();
    map->updateMap(LAT, LON, 16.0f);
    runFrames(2);
    for (const TileId& r : tiles->requests) EXPECT_EQ(r.zoom, 14);
    const TileId deep = mercator::tileAt(LAT, LON, 16);
    const auto* dd = drawn(*map, deep);
    ASSERT_TRUE(dd->hasImage);
    EXPECT_EQ(dd->imageTile, parent);
    // Two levels below its image a tile covers 1 / 2^2 of it along each side.
    EXPECT_FLOAT_EQ(dd->uvScaleOffset.x, 0.25f);
}

TEST_F(StreetMapTest, WithoutASourceOrOffTheWorldTheGridIsDrawnAndNothingIsAsked) {
    // A negative highest zoom means there is no level to ask for, so the map must stay with the
    // grid however many frames pass.
    tiles->highestZoom = -1;  // what no configured source reports
    map->updateMap(LAT, LON, 15.0f);
    runFrames(3);
    EXPECT_TRUE(tiles->requests.empty());
    for (auto& d : map->drawnTiles()) EXPECT_FALSE(d.hasImage);

    tiles->highestZoom = 19;
    // At latitude 85 the centre is in row 0 of zoom 2, so the block reaches rows -1 and -2. Those
    // ten places must be drawn as grid but never requested.
    map->updateMap(85.0, 0.0, 2.0f);  // the top rows lie beyond the north edge
    runFrames(2);
    for (const TileId& r : tiles->requests) EXPECT_GE(r.y, 0);
    EXPECT_EQ(map->drawnTiles().size(), 25u);

    auto grid = StreetMap::gridTexture();
    std::set<uint32_t> colours;
    // Every third pixel is enough to find more than one colour; each is packed into 24 bits so
    // that the set can order it.
    for (int y = 0; y < grid->height(); y += 3)
        for (int x = 0; x < grid->width(); x += 3) {
            auto c = grid->getPixel32(x, y);
            colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    EXPECT_GE(colours.size(), 2u) << "streets on a ground, not a flat colour";
    // The first and last columns must match for the grid to run on from quad to quad without a
    // seam.
    EXPECT_EQ(grid->getPixel32(0, 7), grid->getPixel32(grid->width() - 1, 7)) << "edges meet their neighbours";
}

TEST_F(StreetMapTest, TemplatesSetTheFirstCentreTileSizeAndRadius) {
    // Built beside the fixture's own map, so the values checked below have to come from the JSON
    // and not from an earlier updateMap.
    auto* built = engine::Templates::build(nlohmann::json::parse(R"({"name": "Map", "components": [
        {"type": "StreetMap", "latitude": 43.5, "longitude": -77.25, "zoom": 12, "tileWorldSize": 10, "tileRadius": 1}]})"));
    ASSERT_NE(built, nullptr);
    auto* m = built->getComponent<StreetMap>();
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->centerLatitudeLongitude().x, 43.5, 1e-9);
    EXPECT_FLOAT_EQ(m->zoom(), 12.0f);
    EXPECT_FLOAT_EQ(m->tileWorldSize(), 10.0f);
    runFrame();
    // A tileRadius of 1 gives 3 by 3 tiles.
    EXPECT_EQ(m->drawnTiles().size(), 9u);
}

TEST_F(StreetMapTest, APanKeepsTheSpotUnderTheFingerAndAZoomKeepsTheSpotAtItsPoint) {
    map->updateMap(LAT, LON, 15.0f);
    runFrame();
    // Points away from the centre are used because a pan or zoom that ignored its point would
    // still pass at the origin.
    const glm::vec3 grabbed(30, 0, -20);
    const glm::dvec2 spot = map->worldToGeoPosition(grabbed);
    map->panBy({45, 0, 60});
    // The argument is how far the ground moves in the world: what was under (30, 0, -20) must now
    // lie under (75, 0, 40).
    const glm::dvec2 moved = map->worldToGeoPosition(grabbed + glm::vec3(45, 0, 60));
    EXPECT_NEAR(moved.x, spot.x, 1e-7);
    EXPECT_NEAR(moved.y, spot.y, 1e-7);
    EXPECT_FLOAT_EQ(map->zoom(), 15);

    const glm::vec3 point(-25, 0, 35);
    const glm::dvec2 under = map->worldToGeoPosition(point);
    // Going up 1.5 levels spreads the ground by 2^1.5, about 2.83. The spot can only stay put if
    // the map's centre moves as well.
    map->zoomAbout(point, 16.5f);
    EXPECT_FLOAT_EQ(map->zoom(), 16.5f);
    const glm::dvec2 after = map->worldToGeoPosition(point);
    EXPECT_NEAR(after.x, under.x, 1e-7);
    EXPECT_NEAR(after.y, under.y, 1e-7);
}

TEST_F(StreetMapTest, TheUsersZoomKeepsToTheSourcesLevels) {
    struct Case {
        int lowest, highest;
        float asked, expected;
    };
    // The cases ask above the range, below it and inside it. The last shows that a fractional zoom
    // within the range is kept and not rounded.
    const Case cases[] = {{2, 19, 25, 19}, {2, 19, 0.5f, 2}, {5, 12, 13, 12}, {5, 12, 3, 5}, {2, 19, 17.25f, 17.25f}};
    for (const Case& c : cases) {
        tiles->lowestZoom = c.lowest;
        tiles->highestZoom = c.highest;
        // Each case starts again from zoom 10, so the result of the one before does not affect it.
        map->updateMap(LAT, LON, 10.0f);
        map->zoomAbout({0, 0, 0}, c.asked);
        EXPECT_FLOAT_EQ(map->zoom(), c.expected) << c.lowest << ".." << c.highest << " asked " << c.asked;
    }
    // No source: the online levels.
    Services::bind<StreetMapService>(std::make_shared<NoTileSource>());
    EXPECT_EQ(map->zoomRange(), glm::vec2(2, 19));
    // Put beyond the levels by the app, the user may still come back towards them.
    Services::bind<StreetMapService>(tiles);
    tiles->highestZoom = 14;
    // updateMap is not held to the source's levels, so the map can stand at 15 although the source
    // ends at 14.
    map->updateMap(LAT, LON, 15.0f);
    map->zoomAbout({0, 0, 0}, 15.5f);
    // Zooming further in is stopped at the present 15, without a jump back to 14.
    EXPECT_FLOAT_EQ(map->zoom(), 15);
    map->zoomAbout({0, 0, 0}, 14.5f);
    // 14.5 is still above the source's 14, yet it is accepted because it leads back towards the
    // range.
    EXPECT_FLOAT_EQ(map->zoom(), 14.5f);
}

TEST_F(StreetMapTest, TilesLeftBehindBeforeTheyArriveAreCalledOffAndAskedAgainWhenBackInView) {
    tiles->hold = true;
    map->tileRadius(1);
    map->updateMap(LAT, LON, 15.0f);
    runFrame();
    // A copy, because the fake's own list is cleared later in the test.
    const std::vector<TileId> first = tiles->requests;
    ASSERT_EQ(first.size(), 9u);
    // Far away at once: every tile of the first view is called off.
    map->updateMap(LAT + 1, LON + 1, 15.0f);
    std::set<TileId> cancelled(tiles->cancelled.begin(), tiles->cancelled.end());
    for (const TileId& t : first) EXPECT_TRUE(cancelled.count(t)) << t.x << "," << t.y;
    runFrames(2);
    // Back again: asked again, not taken for missing.
    tiles->requests.clear();
    map->updateMap(LAT, LON, 15.0f);
    runFrame();
    // A called-off tile must not be remembered as one the source lacks, or it would stay grid for
    // good. All nine are therefore requested a second time.
    EXPECT_EQ(tiles->requests.size(), 9u);
}

// The attribution is read from whichever source is bound at the moment of the call, so binding
// another one changes it with no map being updated.
TEST_F(StreetMapTest, TheAttributionIsThePresentSources) {
    tiles->credit = "© Map Makers";
    EXPECT_EQ(StreetMap::attribution(), "© Map Makers");
    Services::bind<StreetMapService>(std::make_shared<NoTileSource>());
    EXPECT_EQ(StreetMap::attribution(), "");
}
