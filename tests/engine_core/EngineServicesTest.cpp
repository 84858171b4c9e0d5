// Settings, data folders, the main-thread queue, the log and the input model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/DataFolders.h"
#include "support/Frames.h"

using namespace engine;

// The environment is the host's to read (with its flags); the store holds only what was set.
TEST(Settings, HoldsWhatWasSetElseTheFallbackAndNeverReadsTheEnvironment) {
    // The variable is set before the store is asked, so the has() check would fail if a lookup
    // fell through to the environment.
    setenv("ORMALINE_GEOCODING_TOKEN", "from-env", 1);
    EXPECT_FALSE(Settings::has("geocoding-token"));
    Settings::set("geocoding-token", "from-flag");
    EXPECT_EQ(Settings::get("geocoding-token"), "from-flag");
    Settings::clear("geocoding-token");
    // After clear() the key behaves like one that was not set, and the caller's fallback comes
    // back.
    EXPECT_EQ(Settings::get("geocoding-token", "fallback"), "fallback");
    EXPECT_EQ(Settings::get("absent", "fallback"), "fallback");
    auto log = CaptureLogSink::attach();
    // A lenient parse would read the leading digits as 12; the whole text must be a number, or the
    // fallback of 5 is used.
    Settings::set("frames", "12x");
    EXPECT_EQ(Settings::getInt("frames", 5), 5) << "not a whole number";
    EXPECT_TRUE(log->contains("The setting frames is not a whole number; using 5"));
    // The warning names the setting but not its value, which keeps a token entered under the wrong
    // key out of the log.
    EXPECT_FALSE(log->contains("12x"));
}

TEST(DataFolders, PersistentFolderFollowsTheDataDirSettingAndJoinsPaths) {
    Settings::set("data-dir", "/tmp/ormaline-test-data-folder");
    EXPECT_EQ(DataFolders::persistent(), "/tmp/ormaline-test-data-folder");
    // Exactly one slash joins the parts, whether both, one or neither brings its own. An empty
    // folder adds no slash, so the name stays relative.
    EXPECT_EQ(DataFolders::join("/a/", "/b.png"), "/a/b.png");
    EXPECT_EQ(DataFolders::join("/a", "b.png"), "/a/b.png");
    EXPECT_EQ(DataFolders::join("", "b.png"), "b.png");
}

TEST(MainThread, TasksFromWorkersRunAtTheNextDrainInOrder) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) MainThread::post([&order, i] { order.push_back(i); });
    });
    // Joining first means that all 100 posts are queued before the check, so an empty vector shows
    // that posting does not run a task on the worker.
    worker.join();
    EXPECT_TRUE(order.empty());
    // This outer task is the 101st in the queue and posts another while the drain is running. Were
    // that one run in the same drain, the size would be 101 and the last entry -1.
    MainThread::post([&] { MainThread::post([&] { order.push_back(-1); }); });
    testing_support::runFrame();
    ASSERT_EQ(order.size(), 100u) << "a task posted by a task waits for the next drain";
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order.back(), 99);
    testing_support::runFrame();
    EXPECT_EQ(order.back(), -1);
}

TEST(Log, CaptureSinkSeesLinesWithTheirLevelAndDisabledLogDropsThem) {
    auto capture = CaptureLogSink::attach();
    Log::info("FLOW INTRO_OPEN");
    Log::error("state TRACKING");
    Log::enabled(false);
    Log::info("dropped");
    // The switch is global, so it is turned back on before the assertions, where a failure could
    // leave the test early.
    Log::enabled(true);
    auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_FALSE(capture->contains("dropped"));
}

TEST(Input, TouchPhasesMoveOnFromFrameToFrame) {
    Input::beginFrame(0.016f);
    Input::fingerDown(0, {10, 20});
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touch(0)->phase, TouchPhase::Began);
    EXPECT_TRUE(Input::pointerPressedThisFrame());

    Input::beginFrame(0.016f);
    // With no event since the last frame, beginFrame alone turns Began into Stationary.
    EXPECT_EQ(Input::touch(0)->phase, TouchPhase::Stationary);
    Input::fingerMove(0, {15, 20});
    Input::fingerMove(0, {18, 22});
    EXPECT_EQ(Input::touch(0)->phase, TouchPhase::Moved);
    // The delta adds up over the frame: from (10, 20) to (18, 22) is (8, 2), whereas the last move
    // alone would give (3, 2).
    EXPECT_EQ(Input::touch(0)->deltaPosition, glm::vec2(8, 2));

    Input::beginFrame(0.016f);
    // One finger lands in the same frame as the other lifts. The ended touch stays listed for the
    // rest of this frame, so the count is 2.
    Input::fingerDown(1, {100, 100});
    Input::fingerUp(0, {20, 22});
    EXPECT_EQ(Input::touchByFinger(0)->phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::pointerReleasedThisFrame());
    EXPECT_EQ(Input::touchCount(), 2);

    Input::beginFrame(0.016f);
    EXPECT_EQ(Input::touchCount(), 1) << "ended touches are gone the frame after";
    // touch() takes a position in the list, not a finger id: once finger 0 is gone, finger 1 moves
    // up to position 0.
    EXPECT_EQ(Input::touch(0)->fingerId, 1);
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(20, 22)) << "the pointer stays where it was lifted";
}

TEST(Application, QuitReachesListenersOnceAndAppQuitOnlyAsksForIt) {
    std::vector<engine::Application::Notice> heard;
    const int id = engine::Application::addListener([&](engine::Application::Notice n) { heard.push_back(n); });
    // quit() sets a flag that the host can poll; listeners hear of it through notify().
    engine::Application::quit();
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(heard.empty()) << "asking to quit is not yet the quit";
    engine::Application::notify(engine::Application::Notice::Background);
    engine::Application::notify(engine::Application::Notice::Quit);
    // The second Quit is swallowed, so the list below holds one Background and one Quit.
    engine::Application::notify(engine::Application::Notice::Quit);
    EXPECT_EQ(heard, (std::vector<engine::Application::Notice>{engine::Application::Notice::Background,
                                                               engine::Application::Notice::Quit}));
    EXPECT_TRUE(engine::Application::isBackground());
    // The listener captures the local vector by reference, so it must be gone before the test
    // returns.
    engine::Application::removeListener(id);
}
