// The preview screen: what it shows for a photo (the neighbours, the details, the layout of each
// orientation), its intro and outro, the tutorials, and its buttons (star, save, delete, map,
// close, the back key).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/Image.h"
#include "preview_support/PreviewStage.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"

using namespace preview_testing;

namespace {

// Adds look-ups by object name to the stage. They give back a null sprite or an impossible number
// when the object is not there, so a missing part fails an expectation instead of crashing the
// run.
class Preview : public PreviewStage {
protected:
    static std::shared_ptr<engine::Sprite> spriteOf(const char* name) {
        engine::SceneObject* o = object(name);
        auto* image = o ? o->getComponent<engine::Image>() : nullptr;
        return image ? image->sprite() : nullptr;
    }
    // Sprites are compared as shared pointers, so the checks need the asset manager to hand out
    // the same instance for the same entry each time.
    static std::shared_ptr<engine::Sprite> manifest(const Manifest::Data::SpriteIndex& entry) {
        return QZ::AssetManager::getSprite(entry);
    }
    // The fallback is far from any expected position. An object that is found must have a UiRect,
    // since that is not checked.
    static glm::vec2 anchored(const char* name) {
        engine::SceneObject* o = object(name);
        return o ? o->getComponent<engine::UiRect>()->anchoredPosition() : glm::vec2(-9999);
    }
    // Sets the state only and tells nobody. That is enough before the preview opens; with the
    // preview already up, rotateTo has to follow.
    void landscape() {
        engine::Screen::size(1920, 1080);
        engine::Input::deviceOrientation(engine::DeviceOrientation::LandscapeLeft);
    }
    // The first frame must come before the event, because listeners lay themselves out against a
    // canvas that already has the new size. The device orientation is left as it was.
    void rotateTo(int width, int height) {
        engine::Screen::size(width, height);
        runFrame();  // the canvas takes the new size
        ConstantsEvent::dispatchResolutionChange({static_cast<float>(width), static_cast<float>(height)});
        runFrame();
    }
    // Reads the colour as drawn, not the one set on the graphic. The fallback of -1 lies outside 0
    // to 1, so a missing graphic passes neither as hidden nor as visible.
    static float alphaOf(const char* name) {
        engine::SceneObject* o = object(name);
        auto* graphic = o ? o->getComponent<engine::Graphic>() : nullptr;
        return graphic ? graphic->drawnColor().a : -1;
    }
};

}  // namespace

TEST_F(Preview, TheNeighboursWaitToEitherSideAndTheEndsOfTheListHaveNone) {
    struct Case {
        const char* name;
        int count, index;
        bool previous, next;
    };
    const Case cases[] = {
        {"only photo", 1, 0, false, false},
        {"first of three", 3, 0, false, true},
        {"middle of three", 3, 1, true, true},
        {"last of three", 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The photo list is static and outlives a case, so each round starts by emptying it and
        // ends by closing the screen and running a frame.
        PlayerData::photos.clear();
        addPhotos(c.count);
        openPreview(uid(c.index));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->photoIndex(), c.index);
        EXPECT_TRUE(showsPhoto("PreviewImage", uid(c.index)));
        EXPECT_EQ(shown("LastImage"), c.previous);
        EXPECT_EQ(shown("NextImage"), c.next);
        if (c.previous) {
            EXPECT_TRUE(showsPhoto("LastImage", uid(c.index - 1)));
            // A neighbour waits one full screen width to the side, so it is just out of view.
            EXPECT_FLOAT_EQ(object("LastImage")->transform().localPosition().x, -1080);
        }
        if (c.next) {
            EXPECT_TRUE(showsPhoto("NextImage", uid(c.index + 1)));
            EXPECT_FLOAT_EQ(object("NextImage")->transform().localPosition().x, 1080);
        }
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Preview, APhotoIsShownAsLargeAsFitsNinetyPercentOfTheWidthAndThreeQuartersOfTheHeight) {
    addPhoto(uid(0), "", "", 1, 1, "chelsea.png");    // 451 x 300: the width decides
    addPhoto(uid(1), "", "", 1, 1, "astronaut.png");  // 512 x 512
    openPreview(uid(0));
    auto* image = rawImage("PreviewImage");
    ASSERT_NE(image, nullptr);
    // The rectangle keeps the picture's own pixel size; the fitting is done by the scale alone.
    // For the 451 wide photo that is 972 / 451, about 2.155, on both axes, so the proportions
    // hold.
    EXPECT_EQ(image->getComponent<engine::UiRect>()->size(), glm::vec2(451, 300));
    EXPECT_NEAR(image->transform().localScale().x, 0.9f * 1080 / 451, 1e-4);
    EXPECT_NEAR(image->transform().localScale().y, 0.9f * 1080 / 451, 1e-4);
    EXPECT_NEAR(rawImage("NextImage")->transform().localScale().x, 0.9f * 1080 / 512, 1e-4);
    EXPECT_FLOAT_EQ(image->transform().localPosition().y, 60);

    landscape();
    rotateTo(1920, 1080);
    // The smaller of the two factors wins. On 1920 x 1080 the width would allow 1728 / 451, about
    // 3.83, but the height allows only 810 / 300 = 2.7.
    EXPECT_NEAR(image->transform().localScale().x, 0.75f * 1080 / 300, 1e-4) << "the height decides now";
    EXPECT_FLOAT_EQ(image->transform().localPosition().y, 90);
    EXPECT_FLOAT_EQ(object("NextImage")->transform().localPosition().x, 1920);
}

TEST_F(Preview, APhotoFromTheARViewShowsWeekdayAndTimeAndAnImportShowsWhenItWasAdded) {
    struct Case {
        const char* name;
        std::string customDate;
        std::string time;
        bool canChangeDate;
        std::vector<std::string> wheels;  // month, day, year
    };
    // An empty custom date marks a photo from the AR view, whose date is fixed and whose wheels
    // show when it was taken. With a custom date the wheels show that date, while the label keeps
    // 5/4/2019, the day of kTaken in month-first order.
    const Case cases[] = {
        {"taken in the AR view", "", "Saturday \n05:03 PM", false, {"May", "04,", "2019"}},
        {"imported from the gallery", "2016-02-29T08:30:00", "ADDED:\n5/4/2019", true, {"February", "29,", "2016"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        addPhoto(kTaken, c.customDate);
        openPreview(kTaken);
        EXPECT_EQ(text("DayTimeText"), c.time);
        EXPECT_EQ(preview->canChangeDate(), c.canChangeDate);
        EXPECT_EQ((std::vector<std::string>{text("MonthText2"), text("DayText2"), text("YearText2")}), c.wheels);
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Preview, ThePlaceLabelShowsTheCoordinatesInBracketsWhereThereIsNoPlaceName) {
    struct Case {
        const char* name;
        bool landscape;
        std::string place;
        std::string placeText;
        bool gpsShown;
        // Read only where gpsShown is set. Without a place name the coordinates move up from -82
        // to -25, into the room the name would have taken.
        float gpsY;
    };
    // In landscape the coordinates join the place line and the separate label is hidden. In
    // portrait the place line holds only the name, which may be empty, and the coordinates have
    // their own label.
    const Case cases[] = {
        {"landscape, a place", true, "Rochester", "Rochester (43.1566, -77.6088)", false, 0},
        {"landscape, no place", true, "", "(43.1566, -77.6088)", false, 0},
        {"portrait, a place", false, "Rochester", "Rochester", true, -82},
        {"portrait, no place", false, "", "", true, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        // The size is set before the preview opens, so these cases test the layout chosen on
        // opening and not the one reached by rotating.
        if (c.landscape) landscape();
        else engine::Screen::size(1080, 1920);
        addPhoto(kTaken, "", c.place, 43.1566f, -77.6088f);
        openPreview(kTaken);
        EXPECT_EQ(text("PlaceText"), c.placeText);
        EXPECT_EQ(shown("GPSText"), c.gpsShown);
        if (c.gpsShown) {
            EXPECT_EQ(text("GPSText"), "(43.1566, -77.6088)");
            EXPECT_FLOAT_EQ(anchored("GPSText").y, c.gpsY);
        }
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

// A photo pinned where no fix had come, whose run never got one: the preview says so instead of
// giving numbers for a place that is none.
TEST_F(Preview, APhotoOfUnknownPlaceSaysSoInEitherOrientation) {
    // The label differs by orientation because the coordinates do: landscape writes them into the
    // place line, portrait into GPSText.
    const struct {
        const char* name;
        bool landscape;
        const char* label;
    } cases[] = {{"landscape", true, "PlaceText"}, {"portrait", false, "GPSText"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        if (c.landscape) landscape();
        else engine::Screen::size(1080, 1920);
        // Both coordinates carry the marker for an unknown place, and the name is empty, so there
        // is nothing else the label could show.
        addPhoto(kTaken, "", "", PhotoData::UNKNOWN_DEGREES, PhotoData::UNKNOWN_DEGREES);
        openPreview(kTaken);
        EXPECT_EQ(text(c.label), "(place unknown)");
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Preview, EachOrientationHasItsOwnLayout) {
    addPhoto(kTaken);
    openPreview(kTaken);
    auto* bar = object("BottomBar");
    auto* date = object("DateText")->getComponent<engine::UiRect>();
    // In portrait the close button belongs to the top buttons, which hang from the screen. In
    // landscape the top buttons move into the bottom bar, and the close button is handed to the
    // screen itself so that it isn't carried along.
    EXPECT_EQ(object("ButtonClose")->transform().parent(), &object("TopButtons")->transform());
    EXPECT_EQ(object("TopButtons")->transform().parent(), &preview->transform());
    EXPECT_EQ(spriteOf("BottomBar"), manifest(Manifest::Sprite::bottom_bar()));
    // The bar's height follows from the screen width by a fixed ratio for each sprite: 1080 /
    // 3.483871 is about 310 here, and 1920 / 10.84746 about 177 in landscape.
    EXPECT_NEAR(bar->getComponent<engine::UiRect>()->size().y, 1080 / 3.483871f, 0.01);
    EXPECT_EQ(date->anchorMin(), glm::vec2(0.162f, 0.5f));
    EXPECT_FLOAT_EQ(anchored("InfoText").y, 570);

    landscape();
    rotateTo(1920, 1080);
    EXPECT_EQ(object("ButtonClose")->transform().parent(), &preview->transform());
    EXPECT_EQ(object("TopButtons")->transform().parent(), &bar->transform());
    EXPECT_EQ(anchored("TopButtons"), glm::vec2(0, 60));
    EXPECT_EQ(spriteOf("BottomBar"), manifest(Manifest::Sprite::bottom_bar_landscape()));
    EXPECT_NEAR(bar->getComponent<engine::UiRect>()->size().y, 1920 / 10.84746f, 0.01);
    EXPECT_EQ(date->anchorMin(), glm::vec2(0.1f, 0.5f));
    EXPECT_EQ(date->anchorMax(), glm::vec2(0.65f, 0.5f));
    EXPECT_FLOAT_EQ(anchored("InfoText").y, 255);
    EXPECT_FALSE(shown("GPSText"));
    EXPECT_EQ(text("PlaceText"), "Rochester (43.1566, -77.6088)");

    // The close button keeps its corner: on the screen's own top-left in landscape.
    const glm::vec2 close = centreOf("ButtonClose");
    EXPECT_LT(close.x, 200);
    // Screen coordinates grow upwards, so a value above 880 of 1080 lies near the top edge.
    EXPECT_GT(close.y, 1080 - 200);

    // Rotating back must undo every change of parent and offset, including the 60 that the top
    // buttons were given inside the bar.
    rotateTo(1080, 1920);
    EXPECT_EQ(object("ButtonClose")->transform().parent(), &object("TopButtons")->transform());
    EXPECT_EQ(anchored("TopButtons"), glm::vec2(0, 0));
    EXPECT_TRUE(shown("GPSText"));
}

TEST_F(Preview, TheIntroFadesEverythingInAndTheOutroOutAndThenAsksToBeClosed) {
    addPhotos(2);
    // With false the call returns while the intro is still running, which is what the checks
    // before the first runFrames need.
    openPreview(uid(0), false);
    EXPECT_TRUE(preview->isAnimating());
    EXPECT_LT(object("Images")->transform().localScale().x, 0.1f) << "grows from nothing";
    EXPECT_FLOAT_EQ(alphaOf("ButtonStar"), 0);
    EXPECT_FLOAT_EQ(rawImage("NextImage")->color().a, 0) << "the neighbour waits unseen";
    runFrames(40);  // 0.5 s and some
    EXPECT_FALSE(preview->isAnimating());
    EXPECT_FLOAT_EQ(object("Images")->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(rawImage("NextImage")->color().a, 1);
    for (const char* faded :
         {"ButtonClose", "ButtonStar", "ButtonMap", "ButtonDelete", "ButtonDownload", "BottomBar", "pip1", "pip2",
          "pip3", "PlaceText", "GPSText", "DayTimeText", "MonthText2", "DayText2", "YearText2"})
        EXPECT_FLOAT_EQ(alphaOf(faded), 1) << faded;
    EXPECT_NEAR(alphaOf("Image"), 0.7f, 1e-5) << "the backdrop dims the AR view";
    EXPECT_EQ(fakes.analytics->events, std::vector<std::string>{"photo_preview_opened"});
    // The size is tested first, so the list is not indexed when no event has come.
    EXPECT_TRUE(flow.events.size() == 1 && flow.events[0] == FLOW_EVENT::IMAGE_PREVIEW_OPEN);

    ASSERT_TRUE(app_testing::press("ButtonClose"));
    EXPECT_TRUE(preview->isAnimating());
    // No frame has run since the press: the neighbour is hidden at once and takes no part in the
    // outro's fade.
    EXPECT_FLOAT_EQ(rawImage("NextImage")->color().a, 0);
    runFrames(20);
    EXPECT_FLOAT_EQ(alphaOf("ButtonStar"), 0);
    // After 20 frames the buttons are already invisible while the photo is still shrinking. The
    // close event waits for the later of the two, which falls within the next 20 frames.
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 0u) << "not before the photo has shrunk away";
    runFrames(20);
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
    // The event only asks for the closing; the screen is gone after one more frame.
    runFrame();
    EXPECT_FALSE(previewOpen());
}

TEST_F(Preview, TouchesAndTheBackKeyDoNothingWhileTheScreenAnimatesButTheButtonsWork) {
    addPhotos(3);
    // A due tutorial makes the check below stronger: the flag must survive, so neither the touch
    // nor the back key may count as having dismissed it.
    PlayerData::flagPreviewTutorial = true;
    openPreview(uid(1), false);
    down({540, 1000});
    move({100, 1000});
    EXPECT_FALSE(preview->isDragging());
    EXPECT_FLOAT_EQ(object("Images")->transform().localPosition().x, 0);
    up({100, 1000});
    engine::Input::pressBackKey();
    runFrame();
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 0u);
    EXPECT_TRUE(PlayerData::flagPreviewTutorial);

    ASSERT_TRUE(app_testing::press("ButtonStar"));
    EXPECT_TRUE(PlayerData::photos[1]->starred);

    settle();
    // This frame is driven by hand so that the key press falls between the start of its input and
    // the tick that acts on it.
    engine::Input::beginFrame(1.0f / 60);
    engine::Input::pressBackKey();
    engine::FrameLoop::tick(1.0f / 60);
    EXPECT_TRUE(preview->isAnimating()) << "the back key starts the outro once the screen is up";
    down({540, 1000});
    move({100, 1000});
    EXPECT_FALSE(preview->isDragging()) << "touches during the outro are ignored too";
    // The outro keeps the photo in place: a drag of 440 pixels to the left must not shift the
    // images while they shrink.
    EXPECT_FLOAT_EQ(object("Images")->transform().localPosition().x, 0);
    runFrames(40);
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
}

TEST_F(Preview, ALongPlaceNameIsSetSmallerUntilItFitsItsLine) {
    landscape();
    addPhoto(kTaken, "",
             "Rochester Institute of Technology, One Lomb Memorial Drive, Henrietta, New York, United States");
    openPreview(kTaken);
    auto* place = object("PlaceText")->getComponent<engine::TextLabel>();
    // Compares the width the text wants with the width of its rectangle, so it holds for either
    // orientation without a number of its own.
    auto fits = [&] { return place->preferredWidth() <= place->getComponent<engine::UiRect>()->size().x; };
    EXPECT_EQ(place->fontSize(), 24) << "as small as it gets";
    EXPECT_TRUE(fits());
    EXPECT_EQ(place->text().rfind("Rochester Institute of Technology", 0), 0u) << place->text();
    EXPECT_TRUE(place->text().ends_with("\u2026 (43.1566, -77.6088)"))
        << "cut short, the coordinates kept: " << place->text();
    // The line is fitted again for the new width. The coordinates now have their own label, so the
    // cut text ends with the ellipsis alone.
    rotateTo(1080, 1920);
    EXPECT_TRUE(fits());
    EXPECT_TRUE(place->text().ends_with("\u2026")) << place->text();
    EXPECT_EQ(text("GPSText"), "(43.1566, -77.6088)");
    ScreenManager::closeAllScreens();
    runFrame();
    PlayerData::photos.clear();
    addPhoto(kTaken, "", "Rochester Institute of Technology, Henrietta");
    openPreview(kTaken);
    EXPECT_EQ(text("PlaceText"), "Rochester Institute of Technology, Henrietta")
        << "a name that fits smaller is kept whole";
    // 38 is the size fitting starts from, as in the line-fit tests, so a smaller one proves the
    // name was shrunk and not cut.
    EXPECT_LT(object("PlaceText")->getComponent<engine::TextLabel>()->fontSize(), 38);
}

TEST_F(Preview, APlaceNameOfTwentyThousandCharactersIsCutToItsLineInEitherOrientation) {
    // The loop ends at 800 copies of 25 bytes, since "é" takes two. No line can hold this even at
    // the smallest size, so both orientations have to cut it.
    std::string name;
    while (name.size() < 20'000) name += "Saint-Rémy-de-Provence, ";
    addPhoto(kTaken, "", name);
    openPreview(kTaken);
    auto* place = object("PlaceText")->getComponent<engine::TextLabel>();
    auto fits = [&] { return place->preferredWidth() <= place->getComponent<engine::UiRect>()->size().x; };
    EXPECT_TRUE(fits());
    EXPECT_TRUE(place->text().starts_with("Saint-Rémy-de-Provence")) << place->text();
    EXPECT_TRUE(place->text().ends_with("\u2026")) << place->text();
    rotateTo(1920, 1080);
    EXPECT_TRUE(fits());
    EXPECT_TRUE(place->text().ends_with("\u2026 (43.1566, -77.6088)")) << place->text();
}

TEST_F(Preview, AUidThatNamesNoPhotoClosesThePreviewAtOnce) {
    addPhotos(2);
    openPreview("2001-01-01T00:00:001", false);
    EXPECT_TRUE(log->contains("no photo with uid \"2001-01-01T00:00:001\""));
    // The event has gone out by the time openPreview returns: there is no photo to shrink, so no
    // outro is played. The screen itself disappears in the frames that follow.
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
    EXPECT_FALSE(shown("BottomBar")) << "nothing of it is drawn";
    runFrames(2);
    EXPECT_FALSE(previewOpen());
    EXPECT_EQ(PlayerData::photos.size(), 2u) << "nothing was touched";
}

TEST_F(Preview, TheStarButtonTogglesTheMarkAndItsSprite) {
    addPhotos(2);
    std::vector<std::string> changed;
    // Only the address of this integer is used, as a key that no other subscriber can have; its
    // value means nothing.
    auto listener = std::make_shared<int>();
    ConstantsEvent::eventStarChange.subscribe(listener.get(), [&](const std::string& id) { changed.push_back(id); });
    openPreview(uid(1));
    EXPECT_EQ(spriteOf("ButtonStar"), preview->starStates[0]);
    // Without this check and the next, two missing sprites would compare equal and the test would
    // pass with nothing drawn.
    ASSERT_NE(preview->starStates[0], nullptr);
    ASSERT_NE(preview->starStates[1], nullptr);
    ASSERT_TRUE(app_testing::press("ButtonStar"));
    EXPECT_TRUE(PlayerData::photos[1]->starred);
    EXPECT_EQ(spriteOf("ButtonStar"), preview->starStates[1]);
    ASSERT_TRUE(app_testing::press("ButtonStar"));
    EXPECT_FALSE(PlayerData::photos[1]->starred);
    EXPECT_EQ(spriteOf("ButtonStar"), preview->starStates[0]);
    // Each press announces the photo once, both when the star is set and when it is taken away.
    EXPECT_EQ(changed, (std::vector<std::string>{uid(1), uid(1)}));
    // The callback refers to a local list, so it must be gone from the static event before the
    // test returns.
    ConstantsEvent::eventStarChange.unsubscribe(listener.get());
}

TEST_F(Preview, SavingPutsThePhotoIntoTheAlbumAtTheEndOfTheFrameBlinksAndSaysSo) {
    addPhotos(2);
    openPreview(uid(0));
    ASSERT_TRUE(app_testing::press("ButtonDownload"));
    EXPECT_TRUE(gallery->savedImages.empty()) << "not before the frame has ended";
    // The texture is taken away on the press, while the picture goes to the gallery only at the
    // end of the frame. The saved image must therefore not depend on what the preview shows in
    // between.
    EXPECT_EQ(rawImage("PreviewImage")->texture(), nullptr) << "the blink";
    runFrame();
    EXPECT_EQ(spriteOf("InfoText"), manifest(Manifest::Sprite::notification_ARimagesaved()))
        << "said once the gallery has answered";
    EXPECT_FLOAT_EQ(alphaOf("InfoText"), 1);
    ASSERT_EQ(gallery->savedImages.size(), 1u);
    EXPECT_EQ(gallery->savedImages[0].album, "Ormaline");
    EXPECT_EQ(gallery->savedImages[0].fileNamePattern, "OrmalinePhoto_{0}.jpg");
    // The gallery gets the photo at its own width of 451 pixels and not a 1080 wide picture of the
    // screen.
    EXPECT_EQ(gallery->savedImages[0].image->width(), 451);
    EXPECT_TRUE(log->contains("Permission result: Granted"));
    EXPECT_EQ(fakes.analytics->count("ar_saved_to_camera_roll"), 1);
    // At 60 frames a second, 16 frames make about 0.27 s, past the blink of 0.2 s. After 56
    // frames, 0.93 s, the notice is still held, and after 136, about 2.27 s, both the hold and the
    // fade are over.
    runFrames(15);
    EXPECT_TRUE(showsPhoto("PreviewImage", uid(0))) << "back after 0.2 s";
    runFrames(40);
    EXPECT_FLOAT_EQ(alphaOf("InfoText"), 1) << "held for a second";
    runFrames(80);
    EXPECT_FLOAT_EQ(alphaOf("InfoText"), 0) << "then faded over a second";
}

// A gallery that is full or read-only, or access to it refused: the gallery answers other than
// granted, nothing is saved, and the notice says so.
TEST_F(Preview, ASaveTheGalleryRefusesIsLoggedAndTheNoticeSaysItWasNotSaved) {
    struct Case {
        services::GalleryPermission answer;
        const char* logged;
    };
    const Case cases[] = {
        {services::GalleryPermission::Denied, "Permission result: Denied"},
        {services::GalleryPermission::ShouldAsk, "Permission result: ShouldAsk"},
    };
    // One photo and one open preview serve both answers, so a refused save must also leave the
    // screen fit for another try.
    addPhotos(1);
    openPreview(uid(0));
    for (const Case& c : cases) {
        // The log is emptied for each answer, so a line left by the case before can't satisfy the
        // check.
        log->clear();
        gallery->permission = c.answer;
        ASSERT_TRUE(app_testing::press("ButtonDownload"));
        runFrame();
        EXPECT_TRUE(log->contains(c.logged)) << c.logged;
        EXPECT_TRUE(gallery->savedImages.empty());
        EXPECT_EQ(spriteOf("InfoText"), manifest(Manifest::Sprite::notification_ARimagenotsaved())) << c.logged;
        // Looks redundant after the line above, but fails if both notices were ever to resolve to
        // the same sprite.
        EXPECT_NE(spriteOf("InfoText"), manifest(Manifest::Sprite::notification_ARimagesaved())) << c.logged;
        EXPECT_FLOAT_EQ(alphaOf("InfoText"), 1) << c.logged;
        // 150 frames, 2.5 s, outlast the second of holding and the second of fading, so the next
        // case begins with the notice gone.
        runFrames(150);
    }
}

TEST_F(Preview, DeletingShowsTheNextPhotoTheNewLastOneOrClosesWhenNoneIsLeft) {
    struct Case {
        const char* name;
        int count, index;
        int expectedIndex;  // -1: the screen closes
        std::string expectedUid;
    };
    // The index stays where it was, which now names the following photo, unless it ran off the
    // end. Deleting index 2 of three leaves two photos and falls back to 1; deleting index 1 stays
    // at 1 and shows what was uid(2).
    const Case cases[] = {
        {"the only photo", 1, 0, -1, ""},
        {"the last of three", 3, 2, 1, uid(1)},
        {"the middle of three", 3, 1, 1, uid(2)},
        {"the first of three", 3, 0, 0, uid(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        // Events pile up over the cases, so they are cleared here to make the counts below belong
        // to one deletion.
        flow.events.clear();
        addPhotos(c.count);
        openPreview(uid(c.index));
        ASSERT_TRUE(app_testing::press("ButtonDelete"));
        // The record and its file are gone as soon as the button is pressed; settle only waits for
        // the animation that brings in the next photo.
        EXPECT_EQ(PlayerData::GetPhotoData(uid(c.index)), nullptr);
        EXPECT_FALSE(std::filesystem::exists(*PhotoManager::photoPath(uid(c.index))));
        EXPECT_EQ(spriteOf("InfoText"), manifest(Manifest::Sprite::notification_ARimagedeleted()));
        settle();
        if (c.expectedIndex < 0) {
            runFrames(40);
            EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
            EXPECT_FALSE(previewOpen());
            // The screen has closed itself here, so there is no preview left to examine or to
            // close.
            continue;
        }
        EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 0u);
        EXPECT_EQ(preview->photoIndex(), c.expectedIndex);
        EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), c.expectedUid);
        EXPECT_TRUE(showsPhoto("PreviewImage", c.expectedUid));
        EXPECT_FLOAT_EQ(object("Images")->transform().localPosition().x, 0);
        // One photo fewer is left, so the last index is count - 2 and only a smaller one has a
        // next. Of three photos, deleting the first gives 0 < 1 and a neighbour; deleting the
        // middle one gives 1 < 1 and none.
        EXPECT_EQ(shown("NextImage"), c.expectedIndex < c.count - 2);
        EXPECT_EQ(text("PlaceText"), PlayerData::photos[static_cast<size_t>(c.expectedIndex)]->prettyPlace.str());
        ScreenManager::closeAllScreens();
        runFrame();
    }
    // The analytics counter is not cleared between the cases, so it holds one deletion for each of
    // the four.
    EXPECT_EQ(fakes.analytics->count("deleted_saved_image"), 4);
}

// Browsing a group from the map, a deletion shows the next of the group, and the last of it
// gone closes the preview, however many other photos the library holds.
TEST_F(Preview, DeletingWithinAGroupFromTheMapStaysInTheGroupAndItsLastClosesThePreview) {
    addPhotos(4);
    // The group is a list of uids, each ended by a line break, and has to be set before the
    // preview opens. Here uid(2) lies between its members but outside the group, so browsing must
    // skip it.
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_GROUP, uid(1) + "\n" + uid(3) + "\n");
    openPreview(uid(1));
    ASSERT_TRUE(app_testing::press("ButtonDelete"));
    settle();
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 0u);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(3));
    // Photos uid(0) and uid(2) are still in the library, yet neither may appear beside the only
    // member left.
    EXPECT_FALSE(shown("LastImage"));
    EXPECT_FALSE(shown("NextImage"));
    ASSERT_TRUE(app_testing::press("ButtonDelete"));
    settle();
    runFrames(40);
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
    EXPECT_EQ(PlayerData::photos.size(), 2u) << "the rest of the library stays";
}

TEST_F(Preview, ADeletePressedDuringASlideDeletesThePhotoThatWasShownAndShowsTheOneAfterIt) {
    addPhotos(4);
    openPreview(uid(1));
    drag({900, 1100}, {300, 1100});
    // Makes sure the slide is under way. Had it already ended, uid(2) would be the current photo
    // and the test would be about something else.
    ASSERT_TRUE(preview->isSliding());
    ASSERT_TRUE(app_testing::press("ButtonDelete"));
    settle();
    // The slide was bringing in uid(2), but the deletion applies to uid(1), the photo shown when
    // the drag began. Afterwards uid(2) is in the middle, as it would have been without the slide.
    EXPECT_EQ(PlayerData::GetPhotoData(uid(1)), nullptr);
    EXPECT_EQ(preview->currentPhoto()->uid.str(), uid(2));
    EXPECT_TRUE(showsPhoto("PreviewImage", uid(2)));
}

TEST_F(Preview, APhotoWhoseFileCannotBeReadShowsThePlaceholder) {
    addPhotos(2);
    // A record whose image file was never written.
    PlayerData::photos.push_back(std::make_shared<PhotoData>(uid(9), 1.0f, 2.0f, SerializableVector3{},
                                                             SerializableQuaternion{}, 1, "", "", 1.0f));
    openPreview(uid(9));
    ASSERT_NE(rawImage("PreviewImage")->texture(), nullptr);
    // A width of 2 tells the placeholder from the sample pictures, which are hundreds of pixels
    // wide.
    EXPECT_EQ(rawImage("PreviewImage")->texture()->width(), 2);
    // The details come from the record and don't need the image file. Whole degrees are written
    // without a decimal part.
    EXPECT_EQ(text("GPSText"), "(1, 2)");
}

TEST_F(Preview, ADeletePressedDuringTheIntroStillLetsTheScreenFinishOpening) {
    addPhotos(3);
    openPreview(uid(1), false);
    // A few frames in, the images are still growing. A deletion that replaced the intro would
    // leave them at part of their size, or leave the screen animating and deaf to touches.
    runFrames(5);
    ASSERT_TRUE(app_testing::press("ButtonDelete"));
    settle();
    EXPECT_FALSE(preview->isAnimating());
    EXPECT_FLOAT_EQ(object("Images")->transform().localScale().x, 1);
    EXPECT_EQ(preview->currentPhoto()->uid.str(), uid(2));
}

TEST_F(Preview, TheButtonsDoNothingOnceTheOutroHasBegun) {
    addPhotos(3);
    openPreview(uid(1));
    ASSERT_TRUE(app_testing::press("ButtonClose"));
    // Whether this press and the next reach a button is left open; what counts is that the library
    // and the star stay as they were.
    app_testing::press("ButtonDelete");
    app_testing::press("ButtonStar");
    EXPECT_EQ(PlayerData::photos.size(), 3u);
    EXPECT_FALSE(PlayerData::photos[1]->starred);
    runFrames(40);
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
}

TEST_F(Preview, TheMapButtonAsksForTheMapAndCloses) {
    addPhotos(2);
    int jumps = 0;
    auto listener = std::make_shared<int>();
    ConstantsEvent::eventJumpToMap.subscribe(listener.get(), [&] { ++jumps; });
    openPreview(uid(1));
    ASSERT_TRUE(app_testing::press("ButtonMap"));
    // The request goes out with the press itself, before the outro has run, and the screen then
    // closes as with the close button.
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(1)) << "the map centres on it";
    runFrames(40);
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
    ConstantsEvent::eventJumpToMap.unsubscribe(listener.get());
}

TEST_F(Preview, TheTimelineTutorialComesFirstThenTheChangeDateOneForImportsOnly) {
    struct Case {
        const char* name;
        bool timelineDue, changeDateDue;
        std::string customDate;
        // Holds the address of the manifest's entry, which also lets null stand for a case without
        // an overlay.
        const Manifest::Data::SpriteIndex* sprite;  // nullptr: no overlay
    };
    // The timeline tutorial wins when both are due. The change-date one also needs a custom date,
    // because the date of an AR photo can't be changed; for such a photo nothing is shown,
    // although the flag is set.
    const Case cases[] = {
        {"both due", true, true, "2018-01-01T00:00:00", &Manifest::Sprite::timeline_portrait()},
        {"change-date due, import", false, true, "2018-01-01T00:00:00", &Manifest::Sprite::changedate_portrait()},
        {"change-date due, AR photo", false, true, "", nullptr},
        {"none due", false, false, "2018-01-01T00:00:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        PlayerData::flagPreviewTutorial = c.timelineDue;
        PlayerData::flagChangeDateTutorial = c.changeDateDue;
        addPhoto(kTaken, c.customDate);
        openPreview(kTaken);
        EXPECT_EQ(shown("PreviewTutorialOverlay"), c.sprite != nullptr);
        if (c.sprite) {
            EXPECT_EQ(spriteOf("PreviewTutorialOverlay"), manifest(*c.sprite));
            EXPECT_FLOAT_EQ(alphaOf("PreviewTutorialOverlay"), 1);
            EXPECT_EQ(preview->isTimelineTutorialShown(), c.timelineDue);
            // Inside this branch one of the two tutorials is up, so it must be the change-date one
            // whenever the timeline one is not due.
            EXPECT_EQ(preview->isChangeDateTutorialShown(), !c.timelineDue);
        }
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Preview, RotatingWithATutorialUpSwapsItsSpriteForTheOtherOrientation) {
    PlayerData::flagPreviewTutorial = true;
    addPhoto(kTaken);
    openPreview(kTaken);
    ASSERT_TRUE(preview->isTimelineTutorialShown());
    EXPECT_EQ(anchored("PreviewTutorialOverlay"), glm::vec2(0, 0));
    landscape();
    rotateTo(1920, 1080);
    EXPECT_EQ(spriteOf("PreviewTutorialOverlay"), manifest(Manifest::Sprite::timeline_landscape()));
    // Landscape lifts the overlay by 50, where portrait has it at the origin, so a rotation has to
    // set the position as well as the sprite.
    EXPECT_EQ(anchored("PreviewTutorialOverlay"), glm::vec2(0, 50));
    EXPECT_EQ(object("PreviewTutorialOverlay")->getComponent<engine::UiRect>()->size(), glm::vec2(1920, 1080))
        << "at its native size";
    rotateTo(1080, 1920);
    EXPECT_EQ(spriteOf("PreviewTutorialOverlay"), manifest(Manifest::Sprite::timeline_portrait()));

    // A custom date turns the same photo into an import, and the flags are swapped so that only
    // the change-date tutorial is due. The preview is closed and opened again because the choice
    // is made on opening.
    PlayerData::photos[0]->customDate = "2018-01-01T00:00:00";
    PlayerData::flagPreviewTutorial = false;
    PlayerData::flagChangeDateTutorial = true;
    ScreenManager::closeAllScreens();
    runFrame();
    openPreview(kTaken);
    ASSERT_TRUE(preview->isChangeDateTutorialShown());
    rotateTo(1920, 1080);
    EXPECT_EQ(spriteOf("PreviewTutorialOverlay"), manifest(Manifest::Sprite::changedate_landscape()));
}

TEST_F(Preview, ItListensForRotationsOnlyWhileOpen) {
    // Counted relative to what is there already, since other objects may listen to the same static
    // event. Back at this number after closing, the event holds no callback into a preview that is
    // gone.
    const size_t before = ConstantsEvent::eventResolutionChanged.count();
    addPhoto(kTaken);
    openPreview(kTaken);
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before + 1);
    ScreenManager::closeAllScreens();
    runFrame();
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before);
}

TEST_F(Preview, AGermanPhoneShowsGermanDatesAndDecimalCommas) {
    // LC_ALL takes precedence over LANG and the other LC variables, so the outcome doesn't depend
    // on the machine's own settings. It must be set before the preview opens and writes its texts.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    addPhoto(kTaken, "", "Köln", 50.9375f, 6.9603f);
    openPreview(kTaken);
    EXPECT_EQ(text("DayTimeText"), "Samstag \n05:03 PM");
    EXPECT_EQ(text("MonthText2"), "Mai");
    // The comma is now both the decimal sign and the separator between the two numbers; only the
    // space after it tells them apart.
    EXPECT_EQ(text("GPSText"), "(50,9375, 6,9603)");
    ScreenManager::closeAllScreens();
    runFrame();

    // The same photo becomes an import, so the label switches to the day it was added, now written
    // day first as 04.05.2019.
    PlayerData::photos[0]->customDate = "2019-03-01T12:00:00";
    openPreview(kTaken);
    EXPECT_EQ(text("DayTimeText"), "ADDED:\n04.05.2019");
    EXPECT_EQ(text("MonthText2"), "März");
    // MonthText2 is the chosen month and MonthText3 the one before it, so the wheel's other rows
    // must be translated too and not just the middle one.
    EXPECT_EQ(text("MonthText3"), "Februar");
}
