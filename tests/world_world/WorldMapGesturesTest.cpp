// Map mode in the user's hands: drags, flings, pinches, double taps, pins grouped where they
// would cover each other, and the read-outs following it all.
#include "app/ConstantsEvent.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiRect.h"
#include "services/map/StreetMap.h"
#include "world/MapGestures.h"
#include "world/MapOverlay.h"
#include "world_world/WorldFixture.h"

namespace {

class WorldMapGestures : public WorldTest {
protected:
    void enterMap(int lowest = 2, int highest = 19, const std::string& credit = "") {
        auto source = std::make_shared<services::FakeStreetMapService>();
        source->credit = credit;
        source->lowestZoom = lowest;
        source->highestZoom = highest;
        services::Services::bind<services::StreetMapService>(source);
        location->moveTo(43.5, -77.25);  // the map opens on the user, among the photos
        startWorld();
        ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
        step(40);  // past the glide
        map = world->mapObject();
        camera = engine::SceneObject::find("Map Camera")->getComponent<engine::Camera>();
        ASSERT_NE(map, nullptr);
    }
    // The latitude and longitude under a screen point.
    glm::dvec2 geoAt(glm::vec2 screen) const {
        glm::vec3 p;
        EXPECT_TRUE(MapGestures::mapPoint(*camera, *map, screen, p));
        return map->worldToGeoPosition(p);
    }
    // One finger from `from` to `to` in `frames` equal moves, then held still for `rest` frames
    // and lifted.
    void drag(glm::vec2 from, glm::vec2 to, int frames, int rest = 0) {
        step(1, DT, [&] { engine::Input::fingerDown(0, from); });
        for (int i = 1; i <= frames; ++i) {
            const glm::vec2 at = from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames));
            step(1, DT, [&] { engine::Input::fingerMove(0, at); });
        }
        step(rest);
        step(1, DT, [&] { engine::Input::fingerUp(0, to); });
    }
    void pinch(glm::vec2 centre, float spanFrom, float spanTo, int frames) {
        const glm::vec2 half(0.5f, 0);
        step(1, DT, [&] {
            engine::Input::fingerDown(1, centre - half * spanFrom);
            engine::Input::fingerDown(2, centre + half * spanFrom);
        });
        for (int i = 1; i <= frames; ++i) {
            const float span = spanFrom + (spanTo - spanFrom) * (static_cast<float>(i) / static_cast<float>(frames));
            step(1, DT, [&] {
                engine::Input::fingerMove(1, centre - half * span);
                engine::Input::fingerMove(2, centre + half * span);
            });
        }
        step(1, DT, [&] {
            engine::Input::fingerUp(1, centre - half * spanTo);
            engine::Input::fingerUp(2, centre + half * spanTo);
        });
    }
    void expectReadOutsFollowTheMap() const {
        EXPECT_NEAR(world->coordX(), map->centerLatitudeLongitude().x, 1e-5);
        EXPECT_NEAR(world->coordY(), map->centerLatitudeLongitude().y, 1e-5);
        EXPECT_FLOAT_EQ(world->mapZoom(), map->zoom());
        EXPECT_FALSE(world->flagTweeningMap());
    }

    services::StreetMap* map = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(WorldMapGestures, ADragMovesTheMapWithTheFingerAndTheNextGlideStartsWhereTheUserLeftIt) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.6f, -77.1f);
    enterMap();
    const glm::dvec2 before = map->centerLatitudeLongitude();
    const glm::dvec2 grabbed = geoAt({540, 900});
    drag({540, 900}, {700, 1300}, 20, 10);  // held still before the release: no fling
    const glm::dvec2 underFinger = geoAt({700, 1300});
    EXPECT_NEAR(underFinger.x, grabbed.x, 1e-6);
    EXPECT_NEAR(underFinger.y, grabbed.y, 1e-6);
    // The finger went up and right: the map's centre is now south and west of where it was.
    EXPECT_LT(map->centerLatitudeLongitude().x, before.x);
    EXPECT_LT(map->centerLatitudeLongitude().y, before.y);
    expectReadOutsFollowTheMap();
    const glm::dvec2 left = map->centerLatitudeLongitude();
    step(30);
    EXPECT_EQ(map->centerLatitudeLongitude(), left);  // it stays where it was put

    // Choosing a photo glides there from where the user left the map.
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, A);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    EXPECT_TRUE(world->flagTweeningMap());
    EXPECT_NEAR(map->centerLatitudeLongitude().x, left.x, 0.01);
    step(40);
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 43.6, 1e-4);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, -77.1, 1e-4);
    EXPECT_FLOAT_EQ(map->zoom(), 15);
}

TEST_F(WorldMapGestures, AFastReleaseFlingsTheMapOnUntilItSlowsToRest) {
    enterMap();
    drag({540, 700}, {540, 1100}, 5);  // 80 pixels a frame, let go moving
    const glm::dvec2 released = map->centerLatitudeLongitude();
    step(3);
    const glm::dvec2 soon = map->centerLatitudeLongitude();
    EXPECT_NE(soon, released);
    step(240);
    const glm::dvec2 rested = map->centerLatitudeLongitude();
    step(30);
    EXPECT_EQ(map->centerLatitudeLongitude(), rested);
    // It slowed down: the first frames after the release went further than the later ones.
    EXPECT_GT(std::abs(soon.x - released.x), std::abs(rested.x - soon.x) * 0.1);
    EXPECT_GT(std::abs(rested.x - released.x), std::abs(soon.x - released.x));
    expectReadOutsFollowTheMap();
}

TEST_F(WorldMapGestures, APinchZoomsAboutItsMidpointWithinTheSourcesLevels) {
    enterMap(2, 19);
    const glm::vec2 mid(400, 1200);
    const glm::dvec2 spot = geoAt(mid);
    pinch(mid, 200, 400, 10);  // twice the span: one level in
    EXPECT_NEAR(map->zoom(), 16, 1e-3);
    const glm::dvec2 after = geoAt(mid);
    EXPECT_NEAR(after.x, spot.x, 1e-6);
    EXPECT_NEAR(after.y, spot.y, 1e-6);
    expectReadOutsFollowTheMap();

    pinch(mid, 100, 1000, 10);
    pinch(mid, 100, 1000, 10);
    EXPECT_FLOAT_EQ(map->zoom(), 19);
    for (int i = 0; i < 6; ++i) pinch(mid, 1000, 100, 10);
    EXPECT_FLOAT_EQ(map->zoom(), 2);
}

TEST_F(WorldMapGestures, ADoubleTapZoomsInOneLevelAtTheTapAndASingleTapDoesNot) {
    enterMap();
    const glm::vec2 at(300, 1400);
    const glm::dvec2 spot = geoAt(at);
    tap(at);
    step(30);  // too late for a second tap
    tap(at);
    EXPECT_FLOAT_EQ(map->zoom(), 15);
    step(5);
    tap(at + glm::vec2(10, -5));
    EXPECT_NEAR(map->zoom(), 16, 1e-4);
    const glm::dvec2 after = geoAt(at + glm::vec2(10, -5));
    const glm::dvec2 tappedSpot = spot;  // within the double tap's reach of the first
    EXPECT_NEAR(after.x, tappedSpot.x, 2e-4);
    EXPECT_NEAR(after.y, tappedSpot.y, 2e-4);
    expectReadOutsFollowTheMap();
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 0);
}

TEST_F(WorldMapGestures, ADragThatStartsOnAPinPansAndATapOnItStillOpensIt) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    enterMap();
    const glm::vec3 pinAt = camera->worldToScreenPoint(world->mapElement(A)->transform().position());
    const glm::dvec2 before = map->centerLatitudeLongitude();
    drag({pinAt.x, pinAt.y}, {pinAt.x + 300, pinAt.y}, 10, 10);
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 0);
    EXPECT_NE(map->centerLatitudeLongitude(), before);
    const glm::vec3 moved = camera->worldToScreenPoint(world->mapElement(A)->transform().position());
    EXPECT_NEAR(moved.x, pinAt.x + 300, 1.0);
    tap({moved.x, moved.y});
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), A);
}

TEST_F(WorldMapGestures, ThreePinsAtOneSpotShowAsOneWithTheirCountAndATapZoomsInUntilTheyPart) {
    // About 20 m apart: one spot at zoom 15, three at 17.
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    addRecord(B, {0, 0, 3}, {1, 0, 0, 0}, 43.5002f, -77.25f);
    addRecord(C, {0, 0, 4}, {1, 0, 0, 0}, 43.5f, -77.2497f);
    PlayerData::photos[2]->starred = true;  // a photo the group hides
    enterMap();
    EXPECT_EQ(world->mapGroupCount(), 1u);
    MapElement* lead = world->mapGroupLeader(B);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead, world->mapGroupLeader(C));
    EXPECT_EQ(lead->uid, A);
    EXPECT_TRUE(lead->sceneObject().activeSelf());
    EXPECT_FALSE(world->mapElement(B)->sceneObject().activeSelf());
    EXPECT_EQ(world->mapOverlay()->badgeTexts(), std::vector<std::string>{"3"});
    // The starred photo's star stays in sight on the group, and follows its record.
    ASSERT_NE(lead->star(), nullptr);
    EXPECT_TRUE(lead->star()->activeSelf());
    PlayerData::photos[2]->starred = false;
    ConstantsEvent::dispatchStarChange(C);
    EXPECT_FALSE(lead->star()->activeSelf());

    const glm::vec3 at = camera->worldToScreenPoint(lead->transform().position());
    tap({at.x, at.y});
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 0);
    step(40);
    EXPECT_GE(map->zoom(), 16.0f);
    EXPECT_LE(map->zoom(), 18.0f);
    EXPECT_EQ(world->mapGroupCount(), 3u);
    EXPECT_TRUE(world->mapOverlay()->badgeTexts().empty());
    for (const auto& uid : {A, B, C}) EXPECT_TRUE(world->mapElement(uid)->sceneObject().activeSelf()) << uid;
    expectReadOutsFollowTheMap();
}

TEST_F(WorldMapGestures, AtTheLastLevelATapOnAGroupOpensItsFirstPhotoAmongThem) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    addRecord(B, {0, 0, 3}, {1, 0, 0, 0}, 43.5f, -77.25f);
    enterMap(2, 15);  // the source goes no deeper than the map is
    ASSERT_EQ(world->mapGroupCount(), 1u);
    const glm::vec3 at = camera->worldToScreenPoint(world->mapGroupLeader(B)->transform().position());
    tap({at.x, at.y});
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), A);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_GROUP), std::string(A) + "\n" + B + "\n")
        << "the preview browses among the group";
    EXPECT_FLOAT_EQ(map->zoom(), 15);
}

TEST_F(WorldMapGestures, EnteringMapModeWithManyRecordsHearsStarsThroughOneSubscription) {
    // Each pin subscribing on its own copies the growing subscriber list once per pin: work that
    // grows with the square of the photos. The pins share one.
    for (int i = 0; i < 2000; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "2026-01-%02dT%02d:%02d:%02d%d", 1 + i / 720 % 28, i / 60 % 12, i % 60,
                      i / 3 % 60, 1 + i % 9);
        addRecord(uid, {0, 0, 2}, {1, 0, 0, 0}, 43.5f + 0.01f * static_cast<float>(i % 40),
                  -77.25f + 0.01f * static_cast<float>(i / 40));
    }
    const size_t before = ConstantsEvent::eventStarChange.count();
    enterMap();
    // The pins come over the frames after entering, a frame's share at a time.
    for (int frame = 0; frame < 20000 && world->mapElementCount() < 2000u; ++frame) step();
    EXPECT_EQ(world->mapElementCount(), 2000u);
    EXPECT_LE(ConstantsEvent::eventStarChange.count(), before + 1);
    // Every pin is found by its uid, and a star reaches the one pin it belongs to.
    MapElement* pin = world->mapElement(PlayerData::photos[1234]->uid);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->uid, std::string(PlayerData::photos[1234]->uid));
    PlayerData::photos[1234]->starred = true;
    ConstantsEvent::dispatchStarChange(pin->uid);
    ASSERT_NE(pin->star(), nullptr);
    EXPECT_TRUE(pin->star()->activeSelf());
    EXPECT_FALSE(world->mapElement(PlayerData::photos[1233]->uid)->star()->activeSelf());
}

TEST_F(WorldMapGestures, TheSourcesCreditShowsOnTheMapAndAMoveAtRestIsLogged) {
    enterMap(2, 19, "© Example Map Makers");
    ASSERT_NE(world->mapOverlay(), nullptr);
    EXPECT_EQ(world->mapOverlay()->attributionText(), "© Example Map Makers");
    drag({540, 900}, {540, 1000}, 10, 5);
    step(2);
    EXPECT_TRUE(log->contains("Map moved by the user to ")) << "once at rest";
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    step();
    EXPECT_FALSE(engine::SceneObject::find("MapAttribution")) << "it goes with the map";
}

// A credit longer than the screen is wide takes more lines rather than running off its edge.
TEST_F(WorldMapGestures, ALongCreditStaysOnTheScreen) {
    const std::string credit =
        "Offline map: coasts, borders and places. \u00a9 OpenStreetMap contributors, Natural Earth, GeoNames, "
        "and a few more makers whose names take the rest of the line";
    enterMap(2, 19, credit);
    step();
    engine::SceneObject* shown = engine::SceneObject::find("MapAttribution");
    ASSERT_NE(shown, nullptr);
    glm::vec2 corners[4];
    shown->getComponent<engine::UiRect>()->worldCorners(corners);
    EXPECT_GE(corners[0].x, 0.0f) << "the left edge is on the screen";
    EXPECT_LE(corners[2].x, static_cast<float>(engine::Screen::width()) + 0.5f);
    EXPECT_GT(corners[1].y - corners[0].y, 2.0f * MapOverlay::ATTRIBUTION_FONT_SIZE) << "two lines or more";
    EXPECT_EQ(world->mapOverlay()->attributionText(), credit);
}

TEST_F(WorldMapGestures, WithoutACreditNoneIsDrawn) {
    enterMap();
    EXPECT_EQ(world->mapOverlay()->attributionText(), "");
    EXPECT_FALSE(engine::SceneObject::find("MapAttribution"));
}

}  // namespace
