// The preview as the user sees it over the AR view, drawn headless in portrait and landscape and
// compared with the references in golden/ (ORMALINE_UPDATE_GOLDEN=1 writes them; look at them
// before committing): a photo from the AR view, a gallery import with its date wheel pulled
// open, a photo without a place name and one with a long one, and the first-time tutorial.
#include <gtest/gtest.h>

#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/ui/RawImage.h"
#include "preview_support/PreviewStage.h"
#include "support/Golden.h"

using namespace preview_testing;

namespace {

// Each value picks the photo that stands under kTaken. ImportWithMonthWheel and Tutorial share one
// imported photo: the first pulls a date wheel open, the second only raises the tutorial flag.
enum class Shown { ARPhoto, ImportWithMonthWheel, Tutorial, NoPlaceName, LongPlaceName };

struct Case {
    const char* name;
    Shown shown;
    int width, height;
    // GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its
    // name and not as a dump of its bytes.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class PreviewGolden : public PreviewStage, public ::testing::WithParamInterface<Case> {
protected:
    // The context is made first, and a null one ends the set-up before the base class runs. The
    // size and orientation come after the base set-up, so the case's own values are the ones in
    // force, and the feed needs the canvas that must exist by then.
    void SetUp() override {
        const Case& c = GetParam();
        gpu = engine::GpuContext::createHeadless(c.width, c.height);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        PreviewStage::SetUp();
        engine::Screen::size(c.width, c.height);
        engine::Input::deviceOrientation(c.width > c.height ? engine::DeviceOrientation::LandscapeLeft
                                                            : engine::DeviceOrientation::Portrait);
        // The UI camera of the start scene clears the screen; the AR view stands behind the screen.
        auto scene = engine::Templates::load("Scenes/init");
        for (const auto& child : (*scene)["objects"][0]["children"])
            if (child.value("name", "") == "UI Camera") engine::Templates::build(child);
        // Anchors at opposite corners with a zero size delta make the feed cover its parent
        // exactly at both screen sizes, without any numbers per case.
        engine::SceneObject* feed = engine::SceneObject::create("Feed", &canvas->sceneObject());
        auto* rect = feed->addComponent<engine::UiRect>();
        rect->anchorMin({0, 0});
        rect->anchorMax({1, 1});
        rect->sizeDelta({0, 0});
        feed->addComponent<engine::RawImage>()->texture(sample("motorcycle_left.png"));
    }
    std::shared_ptr<engine::Texture> screen() {
        const Case& c = GetParam();
        return testing_support::readScreen(c.width, c.height);
    }
    // GoogleTest builds a new fixture for each case, so every case draws into a context of its own
    // size.
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_P(PreviewGolden, MatchesItsReferenceImage) {
    const Case& c = GetParam();
    // This photo and the one under uid(30) are added around the photo under test, which gives it a
    // neighbour on either side.
    addPhoto(uid(0), "", "Lake Ontario", 43.25f, -77.6f, "astronaut.png");
    switch (c.shown) {
        case Shown::ARPhoto:
            addPhoto(kTaken, "", "Rochester, New York", 43.1566f, -77.6088f, "coffee.png");
            // Relies on addPhoto having just appended the record, so it must directly follow that
            // call.
            PlayerData::photos.back()->starred = true;
            break;
        case Shown::ImportWithMonthWheel:
        case Shown::Tutorial:
            addPhoto(kTaken, "2018-09-14T17:03:09", "Rochester, New York", 43.1566f, -77.6088f, "chelsea.png");
            break;
        case Shown::NoPlaceName: addPhoto(kTaken, "", "", 43.1566f, -77.6088f, "rocket.jpg"); break;
        case Shown::LongPlaceName:
            addPhoto(kTaken, "", "Rochester Institute of Technology, One Lomb Memorial Drive, Henrietta, New York",
                     43.0848f, -77.6744f, "rocket.jpg");
            break;
    }
    addPhoto(uid(30), "", "Seabreeze", 43.23f, -77.54f, "rocket.jpg");
    // Assigned for every case before the preview opens, so the overlay is off in all pictures but
    // the tutorial ones.
    PlayerData::flagPreviewTutorial = c.shown == Shown::Tutorial;
    openPreview(kTaken);
    if (c.shown == Shown::ImportWithMonthWheel) {
        // Both moves are offsets from the touch point, so the finger ends 30 below it and not 50.
        // There is no up: the finger is still down when the picture is read, which keeps the wheel
        // open.
        const glm::vec2 at = centreOf("MonthText2");
        down(at);
        move(at + glm::vec2(0, -20));
        move(at + glm::vec2(0, -30));
    }
    runFrames(30);
    auto frame = screen();
    EXPECT_TRUE(testing_support::matchesGolden(*frame, "tests/preview_golden/golden", c.name));
}

// The case name serves twice, as the name of the reference image and as the test's suffix. It must
// therefore be unique and use only letters, digits and underscores, as GoogleTest demands of
// suffixes.
INSTANTIATE_TEST_SUITE_P(Preview, PreviewGolden,
                         ::testing::Values(Case{"ar_photo_portrait", Shown::ARPhoto, 540, 960},
                                           Case{"ar_photo_landscape", Shown::ARPhoto, 960, 540},
                                           Case{"import_month_wheel_portrait", Shown::ImportWithMonthWheel, 540, 960},
                                           Case{"import_month_wheel_landscape", Shown::ImportWithMonthWheel, 960, 540},
                                           Case{"no_place_portrait", Shown::NoPlaceName, 540, 960},
                                           Case{"long_place_portrait", Shown::LongPlaceName, 540, 960},
                                           Case{"long_place_landscape", Shown::LongPlaceName, 960, 540},
                                           Case{"tutorial_portrait", Shown::Tutorial, 540, 960},
                                           Case{"tutorial_landscape", Shown::Tutorial, 960, 540}),
                         [](const auto& info) { return std::string(info.param.name); });
