// Pins and the user marker built from their templates: the thumbnail crop, the star following
// the record, and the marker's glide to each fix.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "photos/PlayerData.h"
#include "qz/tween/SceneObjectTween.h"
#include "support/Frames.h"
#include "world/MapElement.h"
#include "world/UserPosition.h"

using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// Each pixel says where it is: red = x / 8, green = y / 8 (mod 256).
std::shared_ptr<engine::Texture> gradient(int w, int h) {
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->setPixel32(x, y, {static_cast<uint8_t>((x / 8) % 256), static_cast<uint8_t>((y / 8) % 256), 0, 255});
    return t;
}

// Puts a bare record straight into the static PlayerData::photos list with only its uid and star
// set. The uid ties a pin to its record, so it has to equal the string the test later hands to
// setPhoto.
void addRecord(const std::string& uid, bool starred) {
    auto record = std::make_shared<PhotoData>();
    record->uid = uid;
    record->starred = starred;
    PlayerData::photos.push_back(record);
}

}  // namespace

// The crop keeps the short side and cuts the long one equally at both ends. For 192x108 the side
// is 108 and the left edge is (192 - 108) / 2 = 42; for 108x192 the same 42 pixels come off in y
// instead.
TEST(MapElement, ThumbnailsAreTheCentreSquareOfThePhoto) {
    struct Case {
        // Photo size, then the side of the expected square and its first pixel in the photo.
        int w, h, side, x0, y0;
    };
    for (const Case c : {Case{192, 108, 108, 42, 0}, Case{108, 192, 108, 0, 42}, Case{64, 64, 64, 0, 0}}) {
        auto source = gradient(c.w, c.h);
        auto* pin = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
        pin->setPhoto(source, 43.5f, -77.25f, "20261224T100000");
        const auto page = pin->thumbnail();
        ASSERT_NE(page, nullptr);
        const glm::vec4 rect = pin->thumbnailRect();
        // The rect holds fractions of the page: x and y are the scale, z and w the offset.
        // Rounding matters because a product just below a whole number would otherwise be cut to
        // the pixel before it.
        const int side = static_cast<int>(std::lround(rect.x * static_cast<float>(page->width())));
        const int x = static_cast<int>(std::lround(rect.z * static_cast<float>(page->width())));
        const int y = static_cast<int>(std::lround(rect.w * static_cast<float>(page->height())));
        // Stops the test on a mismatch, since the pixel positions read below are worked out from
        // this side.
        ASSERT_EQ(side, c.side) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(rect.x, rect.y);
        // Two opposite corners place the crop. In the 192x108 photo, red is 42 / 8 = 5 at the
        // first column and 149 / 8 = 18 at the last; a crop from the left edge would give 0 and
        // 13.
        EXPECT_EQ(page->getPixel32(x, y), source->getPixel32(c.x0, c.y0)) << c.w << "x" << c.h;
        EXPECT_EQ(page->getPixel32(x + side - 1, y + side - 1),
                  source->getPixel32(c.x0 + c.side - 1, c.y0 + c.side - 1));
        auto* renderer = pin->sceneObject().findPath("photo")->getComponent<engine::MeshRenderer>();
        // The material has to use both the shared page and this pin's rect; with the page alone
        // the pin would show the whole page.
        EXPECT_EQ(renderer->material()->mainTexture(), page);
        EXPECT_EQ(renderer->material()->mainTextureScaleOffset(), rect);
    }
}

// The centre square of a 1080x1920 photo is 1080 wide, more than a cell, so the scale times the
// page width must come back as exactly the cell size and not as 1080.
TEST(MapElement, AThumbnailLargerThanACellIsAveragedDownToFitIt) {
    auto* pin = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    pin->setPhoto(gradient(1080, 1920), 43.5f, -77.25f, "20261224T100000");
    ASSERT_NE(pin->thumbnail(), nullptr);
    EXPECT_FLOAT_EQ(pin->thumbnailRect().x * static_cast<float>(pin->thumbnail()->width()),
                    static_cast<float>(MapElement::THUMBNAIL_CELL));
}

TEST(MapElement, APinsCellIsTakenAgainOnceThePinHasGone) {
    auto* first = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    auto* second = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    auto red = std::make_shared<engine::Texture>(32, 32);
    red->fill({255, 0, 0, 255});
    auto blue = std::make_shared<engine::Texture>(32, 32);
    blue->fill({0, 0, 255, 255});
    first->setPhoto(red, 43.5f, -77.25f, "20261224T100000");
    second->setPhoto(red, 43.5f, -77.25f, "20261224T110000");
    // Copied now because the first pin is destroyed below and must not be asked afterwards.
    const glm::vec4 firstRect = first->thumbnailRect();
    EXPECT_NE(firstRect, second->thumbnailRect());
    EXPECT_EQ(first->thumbnail(), second->thumbnail());  // one page: drawn together
    engine::SceneObject::destroy(&first->sceneObject());
    // The frame lets the destruction finish, so the cell is free before the third pin looks for
    // one.
    runFrame();

    auto* third = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    third->setPhoto(blue, 43.5f, -77.25f, "20261224T120000");
    // An equal rect means the freed cell was taken again and not a fresh one beside the second
    // pin's.
    EXPECT_EQ(third->thumbnailRect(), firstRect);
    const auto& page = *third->thumbnail();
    const int x = static_cast<int>(std::lround(firstRect.z * static_cast<float>(page.width())));
    const int y = static_cast<int>(std::lround(firstRect.w * static_cast<float>(page.height())));
    // The cell held red before, so blue here shows that the old picture was overwritten. Reading
    // five pixels in from the corner stays well inside the 32-pixel picture.
    EXPECT_EQ(page.getPixel32(x + 5, y + 5), (engine::Color32{0, 0, 255, 255}));
    // The pin that stayed still shows its own picture.
    const glm::vec4 r = second->thumbnailRect();
    // The second pin's rect is applied to the third pin's page, which works because the pins share
    // it.
    EXPECT_EQ(page.getPixel32(static_cast<int>(std::lround(r.z * static_cast<float>(page.width()))) + 5,
                              static_cast<int>(std::lround(r.w * static_cast<float>(page.height()))) + 5),
              (engine::Color32{255, 0, 0, 255}));
}

TEST(MapElement, AThumbnailThatArrivesAfterThePinStartedShowsOnIt) {
    auto* pin = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    // Gives the pin its place and uid but no picture, the state of a pin whose thumbnail is still
    // to come.
    pin->setPlace(43.5f, -77.25f, "20261224T100000");
    runFrames(3);  // started and drawn without a picture
    auto* renderer = pin->sceneObject().findPath("photo")->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->material()->mainTexture(), nullptr);
    auto green = std::make_shared<engine::Texture>(40, 30);
    green->fill({0, 200, 0, 255});
    pin->picture(green);
    ASSERT_NE(pin->thumbnail(), nullptr);
    // No frame runs between the picture call and these checks, so the call itself has to update
    // the material of a pin that has already started.
    EXPECT_EQ(renderer->material()->mainTexture(), pin->thumbnail());
    EXPECT_EQ(renderer->material()->mainTextureScaleOffset(), pin->thumbnailRect());
    const glm::vec4 r = pin->thumbnailRect();
    const auto& page = *pin->thumbnail();
    EXPECT_EQ(page.getPixel32(static_cast<int>(std::lround(r.z * static_cast<float>(page.width()))) + 2,
                              static_cast<int>(std::lround(r.w * static_cast<float>(page.height()))) + 2),
              (engine::Color32{0, 200, 0, 255}));
}

TEST(MapElement, TheStarFollowsItsOwnRecordOnly) {
    // The records come before the pins because the stars are checked right after setPhoto, before
    // a frame has run.
    addRecord("20261224T100000", false);
    addRecord("20261224T110000", true);
    auto* first = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    auto* second = engine::Templates::instantiate("Prefabs/MapElement")->getComponent<MapElement>();
    ASSERT_NE(first, nullptr);
    first->setPhoto(gradient(64, 32), 43.5f, -77.25f, "20261224T100000");
    second->setPhoto(gradient(64, 32), 43.5f, -77.25f, "20261224T110000");
    ASSERT_NE(first->star(), nullptr);
    EXPECT_FALSE(first->star()->activeSelf());
    EXPECT_TRUE(second->star()->activeSelf());
    runFrame();  // both now listen

    auto* renderer = first->sceneObject().findPath("photo")->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->material()->mainTexture(), first->thumbnail());
    // Each pin needs a material of its own: the rect is stored in it, so a shared one would make
    // both pins show the same cell.
    EXPECT_NE(renderer->material(),
              second->sceneObject().findPath("photo")->getComponent<engine::MeshRenderer>()->material());

    // The call flips the star, so the first pin goes from off to on here and back to off at the
    // second call. The second pin's star stays on through both, which a handler that ignored the
    // uid would break.
    PlayerData::ChangePhotoStar("20261224T100000");
    EXPECT_TRUE(first->star()->activeSelf());
    EXPECT_TRUE(second->star()->activeSelf());
    PlayerData::ChangePhotoStar("20261224T100000");
    EXPECT_FALSE(first->star()->activeSelf());
    EXPECT_TRUE(second->star()->activeSelf());
}

TEST(UserPosition, StartsAtTheCurrentFixAndGlidesToEachNewOneFromWhereItIs) {
    // Set before the marker exists, because it takes its starting place from these static fields.
    ConstantsApp::CURRENT_LATITUDE = 10;
    ConstantsApp::CURRENT_LONGITUDE = 20;
    ConstantsApp::LOCATION_ACCURACY = 0;
    auto* marker = engine::Templates::instantiate("Prefabs/UserPosition")->getComponent<UserPosition>();
    ASSERT_NE(marker, nullptr);
    runFrame();
    EXPECT_FLOAT_EQ(marker->latitude(), 10);
    ASSERT_NE(marker->accuracyCircle(), nullptr);
    EXPECT_FLOAT_EQ(marker->accuracyCircle()->scale(), 0.0f);  // no accuracy yet: invisible

    ConstantsApp::CURRENT_LATITUDE = 11;
    ConstantsApp::LOCATION_ACCURACY = 8;
    // The event carries no position; listeners read ConstantsApp. The new values must therefore be
    // written before the dispatch.
    ConstantsEvent::dispatchLocationUpdate();
    runFrames(6);  // 0.1 s of the 0.25 s glide
    const float between = marker->latitude();
    EXPECT_GT(between, 10.0f);
    EXPECT_LT(between, 11.0f);

    ConstantsApp::CURRENT_LATITUDE = 12;
    ConstantsEvent::dispatchLocationUpdate();
    runFrame();
    EXPECT_GT(marker->latitude(), between);  // on from the intermediate position, not from 11
    // The glide restarts from where the marker is. At an even speed, for example, 0.1 of 0.25 s
    // brings it to 10.4, and one frame towards 12 adds 1.6 / 15, about 0.11. A start from 11 would
    // fail here.
    EXPECT_LT(marker->latitude(), 11.0f);
    runFrames(13);  // 0.23 s: not there yet
    EXPECT_LT(marker->latitude(), 12.0f);
    // That makes 17 frames since the second fix, about 0.28 s, which is past the 0.25 s glide.
    runFrames(3);
    EXPECT_FLOAT_EQ(marker->latitude(), 12.0f);
    // The second fix left the accuracy at 8, and the circle's scale is the same number.
    EXPECT_FLOAT_EQ(marker->accuracy, 8.0f);
    EXPECT_FLOAT_EQ(marker->accuracyCircle()->scale(), 8.0f);
}

// The marker is expected to start at latitude 0, so ConstantsApp has to hold its default position
// when this test begins.
TEST(UserPosition, TheGlideHoldsWhileTheAppIsPaused) {
    auto* marker = engine::Templates::instantiate("Prefabs/UserPosition")->getComponent<UserPosition>();
    runFrame();
    ConstantsApp::CURRENT_LATITUDE = 5;
    ConstantsEvent::dispatchLocationUpdate();
    engine::Time::timeScale(0);
    // Sixty frames are four times the glide's length, so a glide that ignored the time scale would
    // have ended by now.
    runFrames(60);
    EXPECT_FLOAT_EQ(marker->latitude(), 0.0f);
    // Once time runs again the held glide continues without a new event; 20 frames cover its 0.25
    // s.
    engine::Time::timeScale(1);
    runFrames(20);
    EXPECT_FLOAT_EQ(marker->latitude(), 5.0f);
}
