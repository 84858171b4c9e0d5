// The splash screen's play road and the pause menu's confirmation.
#include <gtest/gtest.h>

#include "screens/ScreenPause.h"
#include "screens/ScreenSplash.h"
#include "screens_support/ScreenStage.h"

using namespace app_testing;

namespace {

class SplashAndPause : public ScreenStage {};

// Reads the child's own active flag, whatever the state of its parents. The child must exist, as
// the result of findPath is used unchecked.
bool shown(engine::SceneObject* pButton, const char* pChild) { return pButton->findPath(pChild)->activeSelf(); }

}  // namespace

TEST_F(SplashAndPause, ThePlayButtonAsksForANewWorld) {
    open<ScreenSplash>(Manifest::Screen::ScreenSplash);
    settle();
    ASSERT_TRUE(press("PlayButton"));
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::SPLASH_PLAY});
}

TEST_F(SplashAndPause, ClosingTheSplashAsksForANewWorldInsteadOfEndingClosed) {
    auto* splash = open<ScreenSplash>(Manifest::Screen::ScreenSplash);
    settle();
    // Closing starts the transition; the event comes when it ends, in place of the CLOSED state
    // that other screens reach.
    splash->close();
    EXPECT_TRUE(flow.events.empty()) << "not before the closing transition ends";
    settle();
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::SPLASH_PLAY}) << "once, however long it stays";
    EXPECT_NE(splash->state(), SCREEN_STATE::CLOSED);
}

TEST_F(SplashAndPause, ThePauseMenuStartsOnPlay) {
    auto* pause = open<ScreenPause>(Manifest::Screen::ScreenPause);
    testing_support::runFrame();
    // Stops the test here if a button is missing, because the lines below index the list directly.
    ASSERT_EQ(pause->buttons().size(), 2u);
    EXPECT_EQ(pause->buttons()[0]->name(), "button_exit");
    EXPECT_EQ(pause->buttons()[1]->name(), "button_play");
    // Play is second in the list, so the menu has to start on index 1 and not on the first button.
    EXPECT_EQ(pause->selectionIndex(), 1);
    EXPECT_TRUE(shown(pause->buttons()[1], "selected"));
    EXPECT_FALSE(shown(pause->buttons()[0], "selected"));
}

TEST_F(SplashAndPause, ClosingThePauseMenuConfirmsItsSelection) {
    struct Case {
        const char* name;
        const char* pressed;  // nullptr: closed without a choice
        FLOW_EVENT raised;
    };
    // Closing without a press confirms the starting selection, so it resumes the game just as
    // pressing play does. Only the exit button gives the other event.
    for (const Case& c : {Case{"closed as it opened", nullptr, FLOW_EVENT::PAUSE_RESUME_GAME},
                          Case{"play", "button_play", FLOW_EVENT::PAUSE_RESUME_GAME},
                          Case{"exit", "button_exit", FLOW_EVENT::PAUSE_EXIT_GAME}}) {
        SCOPED_TRACE(c.name);
        auto* pause = open<ScreenPause>(Manifest::Screen::ScreenPause);
        settle();
        // Drops anything raised while the menu opened, so the list holds only what closing it
        // brings.
        flow.events.clear();
        if (c.pressed) ASSERT_TRUE(press(c.pressed));
        else pause->close();
        EXPECT_TRUE(flow.events.empty()) << "confirmed when the closing transition ends";
        settle();
        EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{c.raised});
        // A menu that has closed itself stays open in the manager, and opening it again would only
        // log. Removing it here gives the next case a new menu with its starting selection.
        ScreenManager::closeAllScreens();
        testing_support::runFrame();
    }
}
