// Map mode: where the map centres, the glide, pins and their heights, tapping a pin.
#include "qz/tween/Ease.h"
#include "services/map/StreetMap.h"
#include "world_world/WorldFixture.h"

TEST_F(WorldTest, EnteringMapModeCentresOnTheUserAtZoomFifteenOrOnZeroBeforeAFix) {
    startWorld();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    auto* map = world->mapObject();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->centerLatitudeLongitude(), glm::dvec2(0, 0));
    EXPECT_FLOAT_EQ(map->zoom(), 15);
    EXPECT_TRUE(engine::SceneObject::find("Map Camera") != nullptr);

    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    ConstantsApp::CURRENT_LATITUDE = 43.5f;
    ConstantsApp::CURRENT_LONGITUDE = -77.25f;
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 43.5, 1e-5);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, -77.25, 1e-5);
}

TEST_F(WorldTest, AChosenPhotoCentresTheMapAndAJumpWhileInMapModeGlidesInHalfASecond) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 10, 20);
    addRecord(B, {0, 0, 3}, {1, 0, 0, 0}, 11, 22);
    startWorld();
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, A);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    auto* map = world->mapObject();
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 10, 1e-5);

    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, B);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    EXPECT_TRUE(world->flagTweeningMap());
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 10, 1e-5);
    step(15);  // a quarter of a second in, with the Out ease
    EXPECT_NEAR(map->centerLatitudeLongitude().x, QZ::Tween::Ease::Out(0.25f, 10, 1, 0.5f), 0.02)
        << map->centerLatitudeLongitude().x << " " << world->coordX();
    step(16);
    EXPECT_FALSE(world->flagTweeningMap());
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 11, 1e-5);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, 22, 1e-5);
}

TEST_F(WorldTest, EveryPhotoGetsAPinWithItsOwnHeightAndOffsetTheUserMarkerAboveThem) {
    for (const auto& uid : {A, B, C}) addRecord(uid, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    startWorld();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    ASSERT_EQ(world->mapElementCount(), 3u);
    std::vector<MapElement*> pins{world->mapElement(A), world->mapElement(B), world->mapElement(C)};
    auto* map = world->mapObject();
    for (size_t i = 0; i < pins.size(); ++i) {
        EXPECT_FLOAT_EQ(pins[i]->transform().localPosition().y, 2.0f * static_cast<float>(i));
        // 5 to 10 metres north and east of the photo.
        EXPECT_GE(pins[i]->latitude, 43.5f + 5 * 0.0000089f - 1e-5f);
        EXPECT_LE(pins[i]->latitude, 43.5f + 10 * 0.0000089f + 1e-5f);
        const glm::vec3 ground = map->geoToWorldPosition(pins[i]->latitude, pins[i]->longitude);
        EXPECT_NEAR(pins[i]->transform().localPosition().x, ground.x, 1e-3);
    }
    EXPECT_FLOAT_EQ(world->userPosition()->transform().localPosition().y, 6.0f);
    // The photos are put away while the map shows.
    EXPECT_FALSE(world->photoElement(A)->sceneObject().activeSelf());
}

TEST_F(WorldTest, TappingAPinOpensThatPhoto) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    addRecord(B, {0, 0, 3}, {1, 0, 0, 0}, 43.5005f, -77.2495f);
    location->moveTo(43.5, -77.25);  // the map opens on the user, with both pins in view
    startWorld();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    auto* camera = engine::SceneObject::find("Map Camera")->getComponent<engine::Camera>();
    const glm::vec3 at = camera->worldToScreenPoint(world->mapElement(B)->transform().position());
    tap({at.x, at.y});
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), B);
    tap({5, 5});
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 1);
}

// A photo pinned before any fix, in a run that never got one, has no place: it gets no pin, and
// choosing it centres the map on the user rather than on nowhere.
TEST_F(WorldTest, APhotoOfUnknownPlaceGetsNoPinAndChoosingItCentresOnTheUser) {
    addRecord(A, {0, 0, 2}, {1, 0, 0, 0}, 43.5f, -77.25f);
    addRecord(B, {0, 0, 3}, {1, 0, 0, 0}, PhotoData::UNKNOWN_DEGREES, PhotoData::UNKNOWN_DEGREES);
    addRecord(C, {0, 0, 4}, {1, 0, 0, 0}, 43.5005f, -77.2495f);
    startWorld();
    ConstantsApp::CURRENT_LATITUDE = 43.5f;
    ConstantsApp::CURRENT_LONGITUDE = -77.25f;
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, B);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    EXPECT_EQ(world->mapElementCount(), 2u);
    EXPECT_EQ(world->mapElement(B), nullptr);
    EXPECT_NE(world->mapElement(A), nullptr);
    EXPECT_NE(world->mapElement(C), nullptr);
    auto* map = world->mapObject();
    EXPECT_NEAR(map->centerLatitudeLongitude().x, 43.5, 1e-5);
    EXPECT_NEAR(map->centerLatitudeLongitude().y, -77.25, 1e-5);
}

// A large library's pins come over a few frames, not all in the frame that enters map mode:
// however they come, every photo ends with exactly one pin, at the height of its place in the
// list, and leaving map mode halfway through loses none of them.
TEST_F(WorldTest, ALargeLibraryGetsEveryPinOnceInOrderOverTheFramesAfterEntering) {
    constexpr int RECORDS = 400;
    std::vector<std::string> uids;
    for (int i = 0; i < RECORDS; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "2026-11-%02dT%02d:%02d:%02d1", 1 + i / 60 % 28, i / 60 % 24, i % 60, i % 60);
        uids.push_back(uid);
        addRecord(uid, {0, 0, 2}, {1, 0, 0, 0}, 43.5f + 0.001f * static_cast<float>(i % 20),
                  -77.25f + 0.001f * static_cast<float>(i / 20));
    }
    startWorld();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    step();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    step();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    for (int frame = 0; frame < 2000 && world->mapElementCount() < uids.size(); ++frame) step();
    ASSERT_EQ(world->mapElementCount(), uids.size());
    step();
    for (size_t i = 0; i < uids.size(); ++i) {
        const MapElement* pin = world->mapElement(uids[i]);
        ASSERT_NE(pin, nullptr) << uids[i];
        EXPECT_EQ(pin->uid, uids[i]);
        EXPECT_FLOAT_EQ(pin->transform().localPosition().y, 2.0f * static_cast<float>(i)) << uids[i];
    }
    EXPECT_FLOAT_EQ(world->userPosition()->transform().localPosition().y, 2.0f * RECORDS);
    step(30);
    EXPECT_EQ(world->mapElementCount(), uids.size()) << "no pin is made twice";
}

namespace {

std::shared_ptr<engine::Texture> solidPicture(engine::Color32 c) {
    auto t = std::make_shared<engine::Texture>(48, 64);
    t->fill(c);
    return t;
}

// The colour a pin's cell shows, off its atlas page.
engine::Color32 pinColour(const MapElement& pin) {
    const auto& page = pin.thumbnail();
    if (!page) return {};
    const glm::vec4 rect = pin.thumbnailRect();
    const int side = page->width();
    return page->getPixel32(static_cast<int>((rect.z + rect.x * 0.5f) * static_cast<float>(side)),
                            static_cast<int>((rect.w + rect.y * 0.5f) * static_cast<float>(side)));
}

}  // namespace

// The pins' atlas lives on across entries into map mode: a photo deleted in between takes its
// pin and cell with it, a new photo's pin takes a cell, and every pin still shows its own photo.
TEST_F(WorldTest, PinsShowTheirOwnPhotosAcrossEntriesAfterOneIsDeletedAndOneAdded) {
    const std::string D = "2026-12-24T10:18:004";
    const std::pair<std::string, engine::Color32> photos[] = {
        {A, {255, 0, 0, 255}}, {B, {0, 255, 0, 255}}, {C, {0, 0, 255, 255}}, {D, {255, 255, 0, 255}}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PhotoManager::SavePhoto(photos[i].first, solidPicture(photos[i].second)));
        addRecord(photos[i].first, {0, 0, 2}, {1, 0, 0, 0}, 43.5f + 0.001f * static_cast<float>(i), -77.25f);
    }
    startWorld();
    const auto enterAndWait = [&] {
        ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
        for (int frame = 0; frame < 600 && PhotoManager::PendingThumbnailLoads() > 0; ++frame) step();
        step();
    };
    enterAndWait();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(world->mapElement(photos[i].first), nullptr);
        EXPECT_EQ(pinColour(*world->mapElement(photos[i].first)), photos[i].second) << photos[i].first;
    }

    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    step();
    PlayerData::photos.erase(PlayerData::photos.begin() + 1);
    PhotoManager::DeletePhoto(B);
    ConstantsEvent::dispatchDeletePhoto(B);
    step();
    ASSERT_TRUE(PhotoManager::SavePhoto(D, solidPicture(photos[3].second)));
    addRecord(D, {0, 0, 2}, {1, 0, 0, 0}, 43.504f, -77.25f);
    enterAndWait();
    EXPECT_EQ(world->mapElement(B), nullptr);
    for (const auto& uid : {A, C, D}) {
        const MapElement* pin = world->mapElement(uid);
        ASSERT_NE(pin, nullptr) << uid;
        const auto expected =
            std::find_if(std::begin(photos), std::end(photos), [&](auto& p) { return p.first == uid; });
        EXPECT_EQ(pinColour(*pin), expected->second) << uid;
    }
}
