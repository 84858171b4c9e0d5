// A screen's life: its start, the timed transitions on clamped unscaled time, closing, its
// button operations; and the horizontal menu's selection.
#include <gtest/gtest.h>

#include "ProbeScreens.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "screens/ScreenManager.h"
#include "support/Frames.h"

using namespace screens_testing;
using testing_support::runFrame;

namespace {

// The fixture writes the templates and sets the screen size before it makes the canvas, then hands
// that canvas to the manager. Tests then move time on by hand with runFrame.
class ScreenLife : public ::testing::Test {
protected:
    void SetUp() override {
        writeTemplates(dir);
        engine::Screen::size(1080, 1920);
        // The journal is global, so entries from an earlier test in the same process would still
        // be there.
        journal.clear();
        ScreenManager::init(makeCanvas());
    }
    // Gives null when no screen is current or when the current one is of another type.
    template <class T = ProbeScreen> T* open(const char* path) {
        ScreenManager::openScreen(path);
        return dynamic_cast<T*>(ScreenManager::currentScreen());
    }
    testing_support::TempDir dir;
};

}  // namespace

// The elapsed time is 0.05, then 0.09, then 0.11 s. The screen is still opening at 0.09 and idle
// at 0.11, so the frame that starts it counts towards the transition too.
TEST_F(ScreenLife, StartsWhenFirstActiveAndOpensAfterATenthOfASecond) {
    ProbeScreen* screen = open("Screens/Probe");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(journal.empty()) << "nothing runs before the screen is first active";
    runFrame(0.05f);
    EXPECT_EQ(journal, std::vector<std::string>{"Probe.init"});
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_IN);
    EXPECT_FLOAT_EQ(screen->canvasWidth(), 1080);
    EXPECT_FLOAT_EQ(screen->canvasHeight(), 1920);
    runFrame(0.04f);
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_IN);
    runFrame(0.02f);
    EXPECT_EQ(screen->state(), SCREEN_STATE::IDLE);
    EXPECT_EQ(journal.back(), "Probe.opened");
}

TEST_F(ScreenLife, AHalfSecondFrameAdvancesTweensAndTransitionByATenth) {
    ProbeScreen* screen = open("Screens/Probe");
    // This must come before the first frame, because _init copies the value when the screen
    // starts.
    screen->openTime = 0.25f;
    runFrame(0.0f);  // the screen starts; its tween runner now exists
    bool timerDone = false;
    screen->tweener()->timer(0.15f)->onComplete([&] { timerDone = true; });
    // Each half-second frame counts as 0.1 s. After one frame the 0.15 s timer is still running;
    // after two, at 0.2 s, it is done but the 0.25 s transition isn't; after three, at 0.3 s, the
    // screen is idle.
    runFrame(0.5f);
    EXPECT_FALSE(timerDone);
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_IN);
    runFrame(0.5f);
    EXPECT_TRUE(timerDone);
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_IN);
    runFrame(0.5f);
    EXPECT_EQ(screen->state(), SCREEN_STATE::IDLE);
}

TEST_F(ScreenLife, ScreensAnimateWhileTimeIsStopped) {
    ProbeScreen* screen = open("Screens/Probe");
    engine::Time::timeScale(0);
    testing_support::runFrames(10);
    EXPECT_EQ(screen->state(), SCREEN_STATE::IDLE);
    // The time scale is a global setting, so it is put back for later tests. The check above is an
    // EXPECT, which lets this line run even when it fails.
    engine::Time::timeScale(1);
}

TEST_F(ScreenLife, ClosingWorksOnlyWhenIdleAndEndsClosedButStillOpenInTheManager) {
    ProbeScreen* screen = open("Screens/Probe");
    // One default frame starts the screen but is too short to finish its opening.
    runFrame();
    screen->close();
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_IN) << "ignored while opening";
    testing_support::runFrames(10);
    ASSERT_EQ(screen->state(), SCREEN_STATE::IDLE);
    screen->close();
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_OUT);
    // Two frames of 0.06 s bracket the closing time: 0.06 s is too little and 0.12 s is enough.
    runFrame(0.06f);
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_OUT);
    runFrame(0.06f);
    EXPECT_EQ(screen->state(), SCREEN_STATE::CLOSED);
    EXPECT_EQ(journal.back(), "Probe.closed");
    screen->close();
    EXPECT_EQ(screen->state(), SCREEN_STATE::CLOSED);
    EXPECT_TRUE(ScreenManager::isScreenOpen("Screens/Probe")) << "only the manager removes a screen";
}

TEST_F(ScreenLife, TemplateButtonsRunTheScreensOperations) {
    auto log = engine::CaptureLogSink::attach();
    ProbeScreen* screen = open("Screens/Closer");
    // The screen has to be idle before the click, or its close operation would be ignored.
    testing_support::runFrames(10);
    engine::SceneObject::find("CloseButton")->getComponent<engine::Button>()->click();
    EXPECT_EQ(screen->state(), SCREEN_STATE::TRANSITION_OUT);
    engine::SceneObject::find("OddButton")->getComponent<engine::Button>()->click();
    EXPECT_TRUE(log->contains("nothing handles the operation \"noSuchThing\""));
    engine::Log::removeSink(log);
}

// The greater y sorts first, so 10 against -3 gives -1. The two objects also differ in x, which
// doesn't affect the order.
TEST_F(ScreenLife, ButtonsSortTopToBottom) {
    auto* menu = open<ProbeMenu>("Screens/Menu");
    auto* high = engine::SceneObject::create("high");
    auto* low = engine::SceneObject::create("low");
    high->transform().position({0, 10, 0});
    low->transform().position({5, -3, 0});
    EXPECT_EQ(ProbeMenu::sortOnY(*high, *low), -1);
    EXPECT_EQ(ProbeMenu::sortOnY(*low, *high), 1);
    EXPECT_EQ(ProbeMenu::sortOnY(*low, *low), 0);
    (void)menu;
}

TEST_F(ScreenLife, MenuSelectionClampsOrLoopsRound) {
    struct Case {
        bool loop;
        int from, dir, expected;
    };
    // When looping, 0 - 1 comes round to 2 and 2 + 1 to 0. When clamping, the same moves stay at 0
    // and 2, and a jump of 5 from 0 stops at 2. The last case is a plain step from 1 to 2.
    for (const Case& c : {Case{true, 0, -1, 2}, Case{false, 0, -1, 0}, Case{true, 2, 1, 0}, Case{false, 2, 1, 2},
                          Case{false, 0, 5, 2}, Case{true, 1, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " from " << c.from << " by " << c.dir);
        // The frame after closing destroys the previous case's menu, so each case starts with new
        // buttons.
        ScreenManager::closeAllScreens();
        runFrame();
        auto* menu = open<ProbeMenu>("Screens/Menu");
        // The buttons are collected when the menu starts, which happens in its first frame.
        runFrame();
        ASSERT_EQ(menu->buttons().size(), 3u);
        menu->loopSides(c.loop);
        menu->select(c.from);
        menu->move(c.dir);
        EXPECT_EQ(menu->selectionIndex(), c.expected);
        // Checks all three markers, so that the old selection must be switched off as well as the
        // new one on.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(menu->buttons()[i]->findPath("selected")->activeSelf(), i == c.expected) << "button " << i;
    }
}

TEST_F(ScreenLife, ClosingAMenuConfirmsItsSelectedButton) {
    auto* menu = open<ProbeMenu>("Screens/Menu");
    // Lets the opening finish, since close works only on an idle screen.
    testing_support::runFrames(10);
    EXPECT_EQ(menu->selectionIndex(), 0);
    menu->select(1);
    menu->close();
    testing_support::runFrames(10);
    EXPECT_EQ(menu->state(), SCREEN_STATE::CLOSED);
    // ProbeMenu journals nothing but confirmations, so the whole journal is this one entry.
    EXPECT_EQ(journal, std::vector<std::string>{"confirmed b"});
}

TEST_F(ScreenLife, AnEmptyMenuSelectsNothingAndConfirmsNothing) {
    auto* menu = open<ProbeMenu>("Screens/EmptyMenu");
    testing_support::runFrames(10);
    // With no buttons the index is -1, and moving must keep it there instead of clamping it to 0.
    EXPECT_EQ(menu->selectionIndex(), -1);
    menu->move(1);
    EXPECT_EQ(menu->selectionIndex(), -1);
    menu->close();
    testing_support::runFrames(10);
    EXPECT_EQ(menu->state(), SCREEN_STATE::CLOSED);
    EXPECT_TRUE(journal.empty());
}
