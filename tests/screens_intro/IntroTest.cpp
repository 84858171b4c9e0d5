// The intro and licence-agreement screen: its start state from the saved flags, accepting,
// declining and going back, quitting, the privacy page, and the scrolling agreement.
#include <gtest/gtest.h>

#include "app/Deployment.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "photos/PlayerData.h"
#include "screens/ScreenIntro.h"
#include "screens_support/ScreenStage.h"

using namespace app_testing;
using testing_support::runFrame;

namespace {

// Drives the real intro screen by writing the saved flags, opening it, pressing buttons by name
// and reading back what it did. Results are seen in four places: the trays on display, the events
// reported to the flow, the analytics events and the stored preferences. Each test has to save its
// flags before opening, because the start state is chosen from them. The later tests work on the
// agreement's layout: its font fitting, the refit after a turn, and dragging.
class Intro : public ScreenStage {
protected:
    // Saved flags as a run before this one left them (stored inverted: 0 is true).
    void saved(bool accepted, bool declined) {
        engine::PreferenceStore::setInt("acceptedeula", accepted ? 0 : 1);
        engine::PreferenceStore::setInt("declinedeula", declined ? 0 : 1);
        // Loading after the writes brings the flags in memory into line with the store, as at a
        // fresh start.
        PlayerData::Load();
    }
    ScreenIntro* openIntro() {
        auto* intro = open<ScreenIntro>(Manifest::Screen::ScreenIntro);
        EXPECT_NE(intro, nullptr);
        runFrame();
        return intro;
    }
    static bool shown(const char* tray) { return engine::SceneObject::find(tray) != nullptr; }
    // The names are tried in a fixed order, so the result can be compared directly with an
    // expected list; an empty list means that no panel is up.
    static std::vector<std::string> trays() {
        std::vector<std::string> out;
        for (const char* t : {"TrayEULA", "TrayIntro", "TrayDeclined"})
            if (shown(t)) out.push_back(t);
        return out;
    }
};

}  // namespace

TEST_F(Intro, TheStartStateFollowsTheSavedFlags) {
    struct Case {
        const char* name;
        bool accepted, declined;
        std::vector<std::string> trays;
        bool closesAtOnce;
    };
    // With the agreement accepted before, no tray appears and the close event is sent during
    // opening, without a press.
    const Case cases[] = {
        {"first run", false, false, {"TrayEULA"}, false},
        {"accepted before", true, false, {}, true},
        {"declined before", false, true, {"TrayDeclined"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saved(c.accepted, c.declined);
        // The fixture lives through all three cases, so events from the case before would
        // otherwise be counted again.
        flow.events.clear();
        ScreenIntro* intro = openIntro();
        EXPECT_EQ(trays(), c.trays);
        EXPECT_EQ(flow.events,
                  c.closesAtOnce ? std::vector<FLOW_EVENT>{FLOW_EVENT::INTRO_CLOSE} : std::vector<FLOW_EVENT>{});
        if (!c.closesAtOnce) {
            EXPECT_EQ(intro->introState(), c.declined ? INTRO_STATE::DECLINED : INTRO_STATE::EULA);
        }
        EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
        ScreenManager::closeAllScreens();
        runFrame();
        // Put back so that the portrait check in the next case shows what the screen set itself,
        // not what the last case left behind.
        engine::Screen::orientation(engine::ScreenOrientation::AutoRotation);
    }
}

TEST_F(Intro, AcceptingSavesTheAcceptanceReportsItAndContinues) {
    saved(false, false);
    openIntro();
    settle();
    ASSERT_TRUE(press("ButtonAccept"));
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::INTRO_CLOSE});
    EXPECT_EQ(fakes.analytics->events, std::vector<std::string>{"eula_accepted"});
    // The fallback of -1 tells a flag that was never written from a stored 0 or 1. By the inverted
    // storage, 0 here means accepted and the 1 below means not declined.
    EXPECT_EQ(engine::PreferenceStore::getInt("acceptedeula", -1), 0);
    EXPECT_EQ(engine::PreferenceStore::getInt("declinedeula", -1), 1);
}

TEST_F(Intro, DecliningShowsTheDeclinedPanelFromWhichTheAgreementCanBeReadAgain) {
    saved(false, false);
    ScreenIntro* intro = openIntro();
    settle();
    ASSERT_TRUE(press("ButtonDecline"));
    EXPECT_EQ(intro->introState(), INTRO_STATE::DECLINED);
    EXPECT_EQ(trays(), std::vector<std::string>{"TrayDeclined"});
    EXPECT_EQ(fakes.analytics->events, std::vector<std::string>{"eula_declined"});
    EXPECT_EQ(engine::PreferenceStore::getInt("declinedeula", -1), 0) << "saved at once";
    // Declining keeps the screen open, so the flow hears nothing yet.
    EXPECT_TRUE(flow.events.empty());

    ASSERT_TRUE(press("ButtonViewAgreement"));
    EXPECT_EQ(intro->introState(), INTRO_STATE::EULA);
    EXPECT_EQ(trays(), std::vector<std::string>{"TrayEULA"});
    ASSERT_TRUE(press("ButtonAccept"));
    // Accepting after a refusal has to clear the earlier flag in memory and in the store;
    // otherwise both answers would be saved as given.
    EXPECT_FALSE(PlayerData::flagDeclinedEULA);
    EXPECT_EQ(engine::PreferenceStore::getInt("declinedeula", -1), 1);
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::INTRO_CLOSE});
}

TEST_F(Intro, TheDeclinedPanelQuitsTheApp) {
    saved(false, true);
    openIntro();
    settle();
    // Checked first so that the request seen after the press can only come from the button.
    EXPECT_FALSE(engine::Application::quitRequested());
    ASSERT_TRUE(press("ButtonCloseApp"));
    EXPECT_TRUE(engine::Application::quitRequested());
    // Quitting leaves the refusal in place.
    EXPECT_TRUE(PlayerData::flagDeclinedEULA);
}

TEST_F(Intro, BothPanelsOpenThePrivacyPolicy) {
    // Only the base is configured here; the screen adds the path of the policy page itself.
    Deployment::privacyUrl("https://example.org");
    saved(false, false);
    openIntro();
    settle();
    ASSERT_TRUE(press("ButtonPrivacy"));
    ASSERT_TRUE(press("ButtonDecline"));
    // The decline in between has switched panels, so this press reaches the button of the same
    // name on the declined panel. Two entries in the browser's list show that both work.
    ASSERT_TRUE(press("ButtonPrivacy"));
    EXPECT_EQ(fakes.browser->opened,
              (std::vector<std::string>{"https://example.org/privacy-policy", "https://example.org/privacy-policy"}));
}

TEST_F(Intro, ContinuingFromTheIntroPanelGoesOnToTheWorld) {
    saved(false, false);
    ScreenIntro* intro = openIntro();
    // Called directly, not through a button, as the intro panel is not the one a first run opens
    // on.
    intro->continueToWorld();
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::INTRO_CLOSE});
}

TEST_F(Intro, ItListensForResizesOnlyWhileOpen) {
    // Counted relative to the start, since other code may already be listening. A handler left
    // behind after closing would be called for a screen that is gone.
    const size_t before = ConstantsEvent::eventResolutionChanged.count();
    saved(false, false);
    openIntro();
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before + 1);
    ScreenManager::closeAllScreens();
    runFrame();
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before);
}

TEST_F(Intro, TheWholeAgreementFitsItsBoxInEitherOrientation) {
    for (glm::ivec2 size : {glm::ivec2(1080, 1920), glm::ivec2(1920, 1080), glm::ivec2(720, 1280)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        engine::Screen::size(size.x, size.y);
        saved(false, false);
        openIntro();
        auto* container = engine::SceneObject::find("Container")->getComponent<engine::UiRect>();
        auto* text = container->sceneObject().getComponentInChildren<engine::TextLabel>();
        ASSERT_NE(text, nullptr);
        // The fit may shrink the text only down to this size, and at that size or above the whole
        // text must still be inside the box.
        EXPECT_GE(text->fontSize(), ScreenIntro::MIN_AGREEMENT_FONT_SIZE);
        EXPECT_LE(container->size().y, container->parentRect()->size().y);
        // The container is as tall as its text, to within half a unit, so no line is cut off and
        // no blank space is left to scroll through.
        EXPECT_NEAR(container->size().y, text->preferredHeight(), 0.5f);
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Intro, TurnedToPortraitAfterOpeningSidewaysTheAgreementIsFittedAgainAsIfOpenedSo) {
    // The container is looked up afresh at each call, because the screen is closed and opened
    // again between readings and an earlier pointer would belong to the old one.
    const auto fitted = [] {
        auto* container = engine::SceneObject::find("Container")->getComponent<engine::UiRect>();
        return container->sceneObject().getComponentInChildren<engine::TextLabel>()->fontSize();
    };
    engine::Screen::size(1080, 1920);
    saved(false, false);
    openIntro();
    // The size chosen when opened in portrait is the reference that the turned screen must reach.
    const int portrait = fitted();
    ScreenManager::closeAllScreens();
    runFrame();

    engine::Screen::size(1920, 1080);
    openIntro();
    const int sideways = fitted();
    // If both sizes were equal, the final comparison would hold even without a refit.
    ASSERT_LT(sideways, portrait) << "a landscape box takes a smaller size";
    engine::Screen::size(1080, 1920);
    // Changing the size is followed by the event that the open screen listens to, and the frame
    // after it lets the new layout take effect before it is read.
    ConstantsEvent::dispatchResolutionChange({1080, 1920});
    runFrame();
    EXPECT_EQ(fitted(), portrait);
    auto* container = engine::SceneObject::find("Container")->getComponent<engine::UiRect>();
    EXPECT_LE(container->size().y, container->parentRect()->size().y);
}

TEST_F(Intro, AnAgreementTallerThanItsBoxScrollsWithTheFingerBetweenItsEnds) {
    saved(false, false);
    openIntro();
    settle();
    auto* container = engine::SceneObject::find("Container")->getComponent<engine::UiRect>();
    engine::UiRect* box = container->parentRect();
    const float overflow = 600;
    // The agreement normally fits, so the container is made 600 units taller than its box by hand.
    // That leaves a scroll range from 0 to 600.
    container->setSizeWithCurrentAnchors(engine::RectAxis::Vertical, box->size().y + overflow);
    glm::vec2 corners[4];
    box->worldCorners(corners);
    // Corners 0 and 2 lie opposite each other, so their average is the centre of the box, where
    // the finger is sure to land on it.
    const glm::vec2 middle = (corners[0] + corners[2]) * 0.5f;
    // Finger positions are in screen pixels and the container's position in canvas units;
    // multiplying by this factor makes a drag of 250 units move the text by 250.
    const float scale = container->canvas()->scaleFactor();

    // One drag takes three frames: down, move and up. The input for each is entered between
    // beginFrame and tick, so the screen sees the three steps apart.
    const auto drag = [&](float units) {
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerDown(0, middle);
        engine::FrameLoop::tick(1.0f / 60);
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerMove(0, middle + glm::vec2(0, units * scale));
        engine::FrameLoop::tick(1.0f / 60);
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerUp(0, middle + glm::vec2(0, units * scale));
        engine::FrameLoop::tick(1.0f / 60);
    };
    drag(250);
    EXPECT_NEAR(container->anchoredPosition().y, 250, 0.5f);
    // Drags add up from where the last one ended: 250 - 100 = 150.
    drag(-100);
    EXPECT_NEAR(container->anchoredPosition().y, 150, 0.5f);
    // 150 + 5000 would be far past the end, so the position is held at 600; the next drag is held
    // at 0 in the same way.
    drag(5000);
    EXPECT_NEAR(container->anchoredPosition().y, overflow, 0.5f) << "stops at the end of the text";
    drag(-9000);
    EXPECT_NEAR(container->anchoredPosition().y, 0, 0.5f) << "and at its start";
}

TEST_F(Intro, AnAgreementThatFitsDoesNotMove) {
    saved(false, false);
    openIntro();
    settle();
    auto* container = engine::SceneObject::find("Container")->getComponent<engine::UiRect>();
    glm::vec2 corners[4];
    container->parentRect()->worldCorners(corners);
    const glm::vec2 middle = (corners[0] + corners[2]) * 0.5f;
    engine::Input::beginFrame(1.0f / 60);
    engine::Input::fingerDown(0, middle);
    engine::FrameLoop::tick(1.0f / 60);
    engine::Input::beginFrame(1.0f / 60);
    engine::Input::fingerMove(0, middle + glm::vec2(0, 300));
    engine::FrameLoop::tick(1.0f / 60);
    // With the text no taller than its box there is no range to scroll, so the position must be
    // exactly 0, even while the finger is still down.
    EXPECT_EQ(container->anchoredPosition().y, 0);
}
