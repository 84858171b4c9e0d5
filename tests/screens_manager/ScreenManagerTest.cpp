// The screen manager: opening, bringing to the front, closing one or all, and its refusals.
#include <gtest/gtest.h>

#include "ProbeScreens.h"
#include "engine/core/Log.h"
#include "screens/ScreenManager.h"
#include "support/Frames.h"

using namespace screens_testing;
using testing_support::runFrame;

namespace {

// The canvas isn't made in SetUp, because one case needs the manager to have none. Other tests
// call withCanvas first.
class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        writeTemplates(dir);
        log = engine::CaptureLogSink::attach();
        journal.clear();
    }
    // Takes this test's sink off the shared log, so that it doesn't go on collecting lines from
    // later tests.
    void TearDown() override { engine::Log::removeSink(log); }

    // Null until withCanvas runs; canvasChildren dereferences it without a check.
    engine::Canvas* canvas = nullptr;
    void withCanvas() {
        canvas = makeCanvas();
        ScreenManager::init(canvas);
    }
    // Child order is stacking order here: the last name is the screen in front.
    std::vector<std::string> canvasChildren() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < canvas->sceneObject().childCount(); ++i)
            names.push_back(canvas->sceneObject().child(i)->name());
        return names;
    }
    // An empty string stands for no current screen, so a comparison with a path fails cleanly
    // instead of dereferencing null.
    std::string current() const { return ScreenManager::currentScreen() ? ScreenManager::currentScreen()->screen : ""; }
    // Calling rfind with position 0 matches only at the start of the text. Lines logged by other
    // parts are left out, so tests can compare the complete list and catch an extra manager line
    // as well as a missing one.
    std::vector<std::string> managerLines() const {
        std::vector<std::string> lines;
        for (const auto& l : log->lines())
            if (l.text.rfind("[ScreenManager]", 0) == 0) lines.push_back(l.text);
        return lines;
    }

    testing_support::TempDir dir;
    std::shared_ptr<engine::CaptureLogSink> log;
};

}  // namespace

// No frame runs in this test, so the object, its parent and its state must all be in place when
// openScreen returns. The state is already TRANSITION_IN although the probe's _init hasn't run
// yet.
TEST_F(Manager, OpeningBuildsTheTemplateUnderTheCanvasInFront) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");
    ASSERT_NE(ScreenManager::currentScreen(), nullptr);
    EXPECT_EQ(current(), "Screens/Probe");
    EXPECT_EQ(ScreenManager::currentScreen()->sceneObject().parent(), &canvas->sceneObject());
    EXPECT_EQ(ScreenManager::currentScreen()->state(), SCREEN_STATE::TRANSITION_IN);
    EXPECT_TRUE(ScreenManager::isScreenOpen("Screens/Probe"));
    EXPECT_FALSE(ScreenManager::isScreenOpen("Screens/Other"));
    EXPECT_EQ(managerLines(), std::vector<std::string>{"[ScreenManager](_buildScreen) opening screen: Screens/Probe"});
}

TEST_F(Manager, RefusalsAreOneLogLineAndNoChange) {
    struct Case {
        const char* name;
        bool canvas;
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"no canvas", false, "Screens/Probe",
         "[ScreenManager](OpenScreen) ScreenManager canvas is NULL! you need to call ScreenManager.init(pCanvas) in "
         "main."},
        {"no screen component", true, "Screens/NoScreen",
         "[ScreenManager](_buildScreen) template Screens/NoScreen has no screen component."},
        {"no such template", true, "Screens/Missing",
         "[ScreenManager](_buildScreen) cannot build screen Screens/Missing: no such template."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the canvas of the case before, so that the case without one really has none. The
        // others then get a new, empty canvas, and the child count below belongs to that case
        // alone.
        ScreenManager::init(nullptr);
        if (c.canvas) withCanvas();
        // Cleared after the set-up, so only lines from openScreen are compared.
        log->clear();
        ScreenManager::openScreen(c.path);
        EXPECT_EQ(managerLines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(ScreenManager::openScreens().empty());
        EXPECT_EQ(ScreenManager::currentScreen(), nullptr);
        // Destroyed objects stay on the canvas until the end of the frame, so the children are
        // counted only after one has run.
        runFrame();
        if (c.canvas) {
            EXPECT_EQ(canvas->sceneObject().childCount(), 0u) << "nothing is left on the canvas";
        }
    }
}

TEST_F(Manager, OpeningTheCurrentScreenAgainOnlyLogs) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");
    // Discards the line that the first opening logged.
    log->clear();
    ScreenManager::openScreen("Screens/Probe");
    EXPECT_EQ(managerLines(),
              std::vector<std::string>{"[ScreenManager](OpenScreen) screen already open, and active -- exiting."});
    EXPECT_EQ(ScreenManager::openScreens().size(), 1u);
    EXPECT_EQ(canvasChildren(), std::vector<std::string>{"Probe"});
}

// Reopening Probe changes the child order from Probe, Other, Third to Other, Third, Probe. The
// count stays at three, which shows that the existing screen was moved and no second one built.
TEST_F(Manager, OpeningAScreenThatIsBehindBringsItToTheFront) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");
    ScreenManager::openScreen("Screens/Other");
    ScreenManager::openScreen("Screens/Third");
    EXPECT_EQ(canvasChildren(), (std::vector<std::string>{"Probe", "Other", "Third"}));
    log->clear();
    ScreenManager::openScreen("Screens/Probe");
    EXPECT_EQ(managerLines(),
              std::vector<std::string>{"[ScreenManager](OpenScreen) screen already open -- setting active."});
    EXPECT_EQ(current(), "Screens/Probe");
    EXPECT_EQ(canvasChildren(), (std::vector<std::string>{"Other", "Third", "Probe"}));
    EXPECT_EQ(ScreenManager::openScreens().size(), 3u);
}

TEST_F(Manager, ClosingTheScreenInFrontMakesTheOneBeneathCurrent) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");  // the HUD, say
    // Each screen needs a frame to run its _init; without it the journal checked below would lack
    // that entry.
    runFrame();
    ScreenManager::openScreen("Screens/Other");  // and the preview over it
    runFrame();
    log->clear();
    ScreenManager::closeScreen("Screens/Other");
    EXPECT_EQ(managerLines(), std::vector<std::string>{"[ScreenManager](closeScreen) screen Screens/Other closed "});
    // The screen beneath becomes current at once, before the frame in which the closed one is
    // destroyed.
    EXPECT_EQ(current(), "Screens/Probe");
    EXPECT_FALSE(ScreenManager::isScreenOpen("Screens/Other"));
    runFrame();
    EXPECT_EQ(canvasChildren(), std::vector<std::string>{"Probe"});
    EXPECT_EQ(current(), "Screens/Probe");
    // There is no "Other.closed" entry, because closeScreen removes the screen without playing its
    // closing transition. No "opened" entry appears either, as these few frames are shorter than
    // the opening.
    EXPECT_EQ(journal, (std::vector<std::string>{"Probe.init", "Other.init", "Other.dispose"}));
}

// A refused close is logged once and must not disturb the current screen.
TEST_F(Manager, ClosingAScreenThatIsNotOpenLeavesTheCurrentOne) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");
    log->clear();
    ScreenManager::closeScreen("Screens/Other");
    EXPECT_EQ(managerLines(),
              std::vector<std::string>{"[ScreenManager](closeScreen) screen Screens/Other is not open or close. "});
    EXPECT_EQ(current(), "Screens/Probe");
}

TEST_F(Manager, ClosingAllDestroysEveryScreenAtTheEndOfTheFrame) {
    withCanvas();
    log->clear();
    ScreenManager::closeAllScreens();
    EXPECT_TRUE(managerLines().empty()) << "nothing open: nothing to do";

    ScreenManager::openScreen("Screens/Probe");
    ScreenManager::openScreen("Screens/Other");
    // Starts both screens before they are closed; their dispose entries are counted at the end.
    runFrame();
    log->clear();
    ScreenManager::closeAllScreens();
    // The lines come in the order in which the screens were opened.
    EXPECT_EQ(managerLines(), (std::vector<std::string>{"[ScreenManager](closeScreen) screen Screens/Probe closed ",
                                                        "[ScreenManager](closeScreen) screen Screens/Other closed "}));
    EXPECT_TRUE(ScreenManager::openScreens().empty());
    // Still there until the end of the frame, so a screen opened now is built afresh beside them.
    ScreenManager::openScreen("Screens/Probe");
    EXPECT_EQ(canvasChildren(), (std::vector<std::string>{"Probe", "Other", "Probe"}));
    runFrame();
    // The one Probe left is the new one. The old Probe and Other were destroyed in that frame,
    // which is why each has exactly one dispose entry below.
    EXPECT_EQ(canvasChildren(), std::vector<std::string>{"Probe"});
    EXPECT_EQ(current(), "Screens/Probe");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Probe.dispose"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Other.dispose"), 1);
}

// After closeAllScreens the current screen still points at the closed one until the frame ends,
// then reads as null. A screen being current therefore doesn't prove that it is open; isScreenOpen
// and openScreens answer that.
TEST_F(Manager, AClosedScreenLeftCurrentIsForgottenOnceItIsGone) {
    withCanvas();
    ScreenManager::openScreen("Screens/Probe");
    ScreenManager::closeAllScreens();
    EXPECT_EQ(current(), "Screens/Probe") << "left as it was until the next opening";
    runFrame();
    EXPECT_EQ(ScreenManager::currentScreen(), nullptr);
}
