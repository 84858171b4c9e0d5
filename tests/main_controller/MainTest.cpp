// The app controller: start-up, the flow table, pausing, the world's step, the resolution and
// orientation watcher, and saving when the app leaves.
#include <gtest/gtest.h>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "engine/core/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "main/Main.h"
#include "photos/PlayerData.h"
#include "screens/ScreenBase.h"
#include "screens/ScreenManager.h"
#include "screens_support/AppFixture.h"
#include "world/World.h"

using namespace app_testing;
using engine::DeviceOrientation;
using testing_support::runFrame;

namespace {

// A world that remembers the steps it was given and whether it was disposed.
struct Journal {
    // The time steps the world was given, in order; a test clears them after start-up so that only
    // its own frames are left.
    std::vector<float> steps;
    int worldsBuilt = 0;
    int disposed = 0;
    int started = 0;
    // The size of the photo list at the moment the world was started, which shows whether loading
    // had finished by then.
    size_t photosAtStart = 0;
};

// Stands in for the real world and writes down each call. Updates and disposal are passed on to
// World, but the start is only noted, so nothing that World does on starting happens in these
// tests. The journal is held by reference and has to outlive the world.
class JournalWorld : public World {
public:
    explicit JournalWorld(Journal& pJournal) : _journal(pJournal) { ++_journal.worldsBuilt; }
    void update(float dt) override {
        // Noted before World runs, so the step is in the journal whatever the update then does.
        _journal.steps.push_back(dt);
        World::update(dt);
    }
    void startGame() override {
        ++_journal.started;
        _journal.photosAtStart = PlayerData::photos.size();
    }
    void dispose() override {
        ++_journal.disposed;
        World::dispose();
    }

private:
    Journal& _journal;
};

// A controller that differs from Main only in the world it builds, so the flow, pausing and frame
// handling under test are Main's own.
class JournalMain : public Main {
public:
    // Shared by all controllers of this type, so it can still be read after a world is gone.
    // Nothing resets it between tests: a test has to clear the part it reads, or compare with a
    // count taken earlier.
    static inline Journal journal;
    World* world() const { return _world.get(); }

protected:
    // Main gets its worlds through this call, so one built later, as after the splash screen,
    // keeps the journal as well.
    std::shared_ptr<World> _newWorld() override { return std::make_shared<JournalWorld>(journal); }
};

class Controller : public AppTest {
protected:
    // The start scene's shape built by hand, with a controller whose worlds keep a journal.
    JournalMain* startJournalApp() {
        engine::SceneObject* root = engine::SceneObject::create("Main");
        engine::SceneObject* canvas = engine::SceneObject::create("Main Canvas", root);
        canvas->addComponent<engine::Canvas>();
        auto* main = root->addComponent<JournalMain>();
        runFrame();
        return main;
    }
    Journal& journal = JournalMain::journal;
};

// Collects what the frame events send out from the moment it is made, so create it after start-up
// to leave the first frame out. The events hold its address as their key and in their callbacks,
// so it must not be copied or moved.
struct FrameValues {
    std::vector<float> unscaled, scaled;
    int debug = 0;
    FrameValues() {
        Main::eventUpdateUnscaledTime.subscribe(this, [this](float dt) { unscaled.push_back(dt); });
        Main::eventUpdate.subscribe(this, [this](float dt) { scaled.push_back(dt); });
        Main::eventUpdateDebug.subscribe(this, [this] { ++debug; });
    }
    // The events are static and outlive this object; without this they would call into memory that
    // is gone.
    ~FrameValues() {
        Main::eventUpdateUnscaledTime.unsubscribe(this);
        Main::eventUpdate.unsubscribe(this);
        Main::eventUpdateDebug.unsubscribe(this);
    }
};

// Gives an empty string when no screen is open, so a comparison fails cleanly instead of reading
// through a null pointer.
std::string currentScreen() { return ScreenManager::currentScreen() ? ScreenManager::currentScreen()->screen : ""; }

}  // namespace

TEST_F(Controller, StartUpOpensTheLoadingScreenBuildsTheWorldAndMarksTheSettingsCheckDone) {
    // Set before the start, because the controller asks while it comes up.
    fakes.permissions->set(Main::FINE_LOCATION, false);
    startApp();
    EXPECT_EQ(currentScreen(), "Screens/ScreenLoading");
    EXPECT_TRUE(log->contains("[ScreenManager](_buildScreen) opening screen: Screens/ScreenLoading"));
    EXPECT_TRUE(QZ::Cloud::getBool(CLOUD::BOOL_REMOTE_SETTINGS_LOADED));
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NEVER_SLEEP);
    EXPECT_EQ(fakes.permissions->requests, std::vector<std::string>{"android.permission.ACCESS_FINE_LOCATION"});
    // The world started loading the AR scene, with the controller and its canvas kept.
    runUntil([] { return engine::SceneManager::sceneByBuildIndex(Manifest::Scene::PhotoScene) != nullptr; });
    EXPECT_NE(engine::SceneObject::find("AR Session"), nullptr);
    EXPECT_NE(engine::SceneObject::find("Main Canvas"), nullptr);
    EXPECT_EQ(currentScreen(), "Screens/ScreenLoading");
}

TEST_F(Controller, AGrantedLocationPermissionIsNotAskedFor) {
    fakes.permissions->set(Main::FINE_LOCATION, true);
    startApp();
    EXPECT_TRUE(fakes.permissions->requests.empty());
}

// Both values are stored before the start, since that is when they are read. The number comes back
// as it is, while a flag is turned round: a stored 1 means false.
TEST_F(Controller, SavedStateReplacesTheDefaults) {
    engine::PreferenceStore::setInt("INT_HIGH_SCORE", 42);
    engine::PreferenceStore::setInt("BOOL_FIRST_PLAY", 1);  // stored inverted: false
    startApp();
    EXPECT_EQ(QZ::Cloud::getInt(CLOUD::INT_HIGH_SCORE), 42);
    EXPECT_FALSE(QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY));
}

// The saved list is read while the app comes up; the world restores the photos as it starts, and
// by then every one of them is in, however long the list.
TEST_F(Controller, TheWorldStartsWithEverySavedPhotoInWhileTheListIsReadAsTheAppComesUp) {
    PhotoList saved;
    // Each photo gets a uid of its own: i stays below 86,400, so the time of day alone differs for
    // each. The days stop at 28, so each date is valid in any month. The last one, 19999, gives
    // 2020-12-26T05:33:192, which is 20 characters and fits the buffer of 32.
    for (int i = 0; i < 20000; ++i) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "2020-%02d-%02dT%02d:%02d:%02d%d", 1 + i / 1680 % 12, 1 + i / 60 % 28,
                      i / 3600 % 24, i / 60 % 60, i % 60, 1 + i % 9);
        saved.push_back(std::make_shared<PhotoData>(uid, 43.1f, -77.6f, SerializableVector3(0, 0, 2),
                                                    SerializableQuaternion(0, 0, 0, 1), 1, "Rochester", "", 1.0f));
    }
    engine::PreferenceStore::setString("photos", PlayerData::serialize(saved));
    startJournalApp();
    // Sent straight after the single start-up frame, to catch a list that is still being read.
    // Closing the intro starts the world, so the rest of the list has to be in before that.
    ConstantsEvent::dispatchFlow(FLOW_EVENT::INTRO_CLOSE);
    EXPECT_EQ(journal.started, 1);
    EXPECT_EQ(journal.photosAtStart, saved.size());
    EXPECT_FALSE(PlayerData::isLoadingPhotos());
}

// Three ways to come up: already initialised, where no second call is made; initialised now, with
// one call and then the activation; and a failed call, which gives a log line and no activation.
TEST_F(Controller, SocialSdkIsBroughtUpAndToldOfTheActivation) {
    struct Case {
        const char* name;
        bool alreadyUp, initWorks;
        int initCalls, activations;
        bool failureLine;
    };
    for (const Case& c :
         {Case{"already initialised", true, true, 0, 1, false}, Case{"initialised now", false, true, 1, 1, false},
          Case{"initialising fails", false, false, 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        auto social = std::make_shared<services::FakeSocialSdk>();
        social->initialized = c.alreadyUp;
        social->initWorks = c.initWorks;
        // Bound before the controller is made, so that this controller finds this case's SDK.
        services::Services::bind<services::SocialSdk>(social);
        // Otherwise a failure line from an earlier case could answer for this one.
        log->clear();
        engine::SceneObject* root = engine::SceneObject::create("Main");
        engine::SceneObject::create("Main Canvas", root)->addComponent<engine::Canvas>();
        root->addComponent<Main>();
        runFrame();
        runFrame();  // the SDK's completion arrives on the main thread
        EXPECT_EQ(social->initCalls, c.initCalls);
        EXPECT_EQ(social->activations, c.activations);
        EXPECT_EQ(log->contains("Failed to Initialize the Social SDK"), c.failureLine);
        // Removes this controller before the next case; two of them alive together would both
        // answer the same events.
        engine::SceneObject::destroy(root);
        runFrame();
    }
}

// The world's step is capped at 0.1 s so that a long hitch does not move it too far at once: 0.5 s
// becomes 0.1 s, while 0.02 s passes unchanged. The frame events are not capped.
TEST_F(Controller, AHalfSecondFrameStepsTheWorldByATenthWhileTheFrameEventsSeeItAll) {
    startJournalApp();
    FrameValues values;
    // Drops whatever steps the start-up made.
    journal.steps.clear();
    runFrame(0.5f);
    ASSERT_EQ(journal.steps.size(), 1u);
    EXPECT_FLOAT_EQ(journal.steps[0], 0.1f);
    ASSERT_EQ(values.unscaled.size(), 1u);
    EXPECT_FLOAT_EQ(values.unscaled[0], 0.5f);
    EXPECT_FLOAT_EQ(values.scaled[0], 0.5f);
    EXPECT_EQ(values.debug, 1);
    runFrame(0.02f);
    EXPECT_FLOAT_EQ(journal.steps.back(), 0.02f);
}

// Both ways of pausing set the time scale to 0. The scaled event still runs, but with steps of 0,
// the unscaled one gets the full 0.25 s, and the world gets no call at all.
TEST_F(Controller, APausedWorldIsNotUpdatedWhileTheUnscaledFrameEventRuns) {
    struct Case {
        FLOW_EVENT pause, resume;
    };
    for (const Case& c : {Case{FLOW_EVENT::GAMEPLAY_PAUSE, FLOW_EVENT::PAUSE_RESUME_GAME},
                          Case{FLOW_EVENT::IMAGE_PREVIEW_OPEN, FLOW_EVENT::IMAGE_PREVIEW_CLOSE}}) {
        SCOPED_TRACE(toString(c.pause));
        JournalMain* main = startJournalApp();
        // The preview opens for a saved photo only (it closes at once for any other uid).
        PlayerData::photos.push_back(std::make_shared<PhotoData>());
        PlayerData::photos.back()->uid = "2020-01-01T00:00:001";
        QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, std::string("2020-01-01T00:00:001"));
        ConstantsEvent::dispatchFlow(c.pause);
        EXPECT_TRUE(Main::PAUSED());
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        FrameValues values;
        journal.steps.clear();
        runFrame(0.25f);
        runFrame(0.25f);
        EXPECT_TRUE(journal.steps.empty());
        EXPECT_EQ(values.unscaled, (std::vector<float>{0.25f, 0.25f}));
        EXPECT_EQ(values.scaled, (std::vector<float>{0.0f, 0.0f}));
        ConstantsEvent::dispatchFlow(c.resume);
        EXPECT_FALSE(Main::PAUSED());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        runFrame(0.05f);
        // One step, of the new frame only: the half second spent paused is not made up afterwards.
        EXPECT_EQ(journal.steps, (std::vector<float>{0.05f}));
        engine::SceneObject::destroy(&main->sceneObject());
        runFrame();
    }
}

TEST_F(Controller, ThePauseScreenOpensOverTheCurrentOneAndItsPlayButtonResumes) {
    startApp();
    ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_PAUSE);
    EXPECT_EQ(currentScreen(), "Screens/ScreenPause");
    testing_support::runFrames(10);  // past its opening transition
    ASSERT_TRUE(press("button_play"));
    // The resume may come some frames after the press, so the test allows up to 30 for it.
    ASSERT_TRUE(runUntil([] { return !Main::PAUSED(); }, 30));
    EXPECT_EQ(currentScreen(), "Screens/ScreenLoading");
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// Each exit is taken from a paused game, so the checks on the time scale and the pause flag show
// that leaving undoes the pause.
TEST_F(Controller, EveryExitEndsAtTheSplashScreenWithTheWorldGoneAndTimeRunning) {
    for (FLOW_EVENT exit : {FLOW_EVENT::PAUSE_EXIT_GAME, FLOW_EVENT::GAMEPLAY_WIN, FLOW_EVENT::GAMEPLAY_LOSE}) {
        SCOPED_TRACE(toString(exit));
        JournalMain* main = startJournalApp();
        // The journal is shared by all three passes, so the count has to start again for each.
        journal.disposed = 0;
        ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_PAUSE);
        ConstantsEvent::dispatchFlow(exit);
        EXPECT_EQ(currentScreen(), "Screens/ScreenSplash");
        EXPECT_EQ(ScreenManager::openScreens().size(), 1u);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_FALSE(Main::PAUSED());
        EXPECT_EQ(main->world(), nullptr);
        // Exactly one: the world is neither dropped without being disposed nor disposed twice.
        EXPECT_EQ(journal.disposed, 1);
        // The AR scene was still loading: it must not come back once the world is gone.
        testing_support::runFrames(5);
        const auto scenes = engine::SceneManager::loadedScenes();
        ASSERT_EQ(scenes.size(), 1u);
        EXPECT_EQ(scenes[0]->buildIndex(), Manifest::Scene::EmptyScene);
        engine::SceneObject::destroy(&main->sceneObject());
        runFrame();
    }
}

TEST_F(Controller, TheSplashPlayButtonBuildsAFreshWorldBehindTheLoadingScreen) {
    JournalMain* main = startJournalApp();
    ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_WIN);
    runFrame();
    // Worlds from earlier tests are in this count too, so the test looks for one more and not for
    // a fixed number.
    const int built = journal.worldsBuilt;
    ASSERT_TRUE(press("PlayButton"));
    EXPECT_EQ(currentScreen(), "Screens/ScreenLoading");
    EXPECT_EQ(journal.worldsBuilt, built + 1);
    EXPECT_NE(main->world(), nullptr);
}

TEST_F(Controller, FlowEventsAreLoggedByNameAndIntroOpenDoesNothingElse) {
    startApp();
    // A copy of the list, not a reference, so it keeps the state from before the event.
    const auto before = ScreenManager::openScreens();
    ConstantsEvent::dispatchFlow(FLOW_EVENT::INTRO_OPEN);
    EXPECT_TRUE(log->contains("FLOW INTRO_OPEN"));
    EXPECT_EQ(ScreenManager::openScreens(), before);
    EXPECT_FALSE(Main::PAUSED());
}

// Lying flat or an unknown position does not count as a turn, and the last upright orientation is
// remembered through them. Coming back to portrait is therefore no news, while landscape is.
TEST_F(Controller, TheWatcherAnnouncesUprightTurnsAndResizesOnly) {
    startApp();
    std::vector<DeviceOrientation> turns;
    std::vector<glm::vec2> sizes;
    ConstantsEvent::eventOrientationChanged.subscribe(this, [&](DeviceOrientation o) { turns.push_back(o); });
    ConstantsEvent::eventResolutionChanged.subscribe(this, [&](glm::vec2 s) { sizes.push_back(s); });

    // Flat and back to the same upright orientation is no change.
    for (DeviceOrientation o : {DeviceOrientation::FaceUp, DeviceOrientation::FaceDown, DeviceOrientation::Unknown,
                                DeviceOrientation::Portrait}) {
        engine::Input::deviceOrientation(o);
        runFrame();
    }
    EXPECT_TRUE(turns.empty());
    engine::Input::deviceOrientation(DeviceOrientation::LandscapeLeft);
    runFrame();
    // A second frame with nothing new, to show that a change is announced once and not on each
    // frame.
    runFrame();
    EXPECT_EQ(turns, std::vector<DeviceOrientation>{DeviceOrientation::LandscapeLeft});
    // Pins the number behind the name, for listeners that work with the plain value.
    EXPECT_EQ(static_cast<int>(turns[0]), 3);
    EXPECT_TRUE(sizes.empty());

    engine::Screen::size(1920, 1080);
    runFrame();
    runFrame();
    EXPECT_EQ(sizes, std::vector<glm::vec2>{glm::vec2(1920, 1080)});
    // The callbacks write to vectors local to this test and the events outlive it, so they have to
    // be taken off before it returns.
    ConstantsEvent::eventOrientationChanged.unsubscribe(this);
    ConstantsEvent::eventResolutionChanged.unsubscribe(this);
}

TEST_F(Controller, GoingToTheBackgroundAndQuittingSaveTheState) {
    startApp();
    for (auto notice : {engine::Application::Notice::Background, engine::Application::Notice::Quit}) {
        SCOPED_TRACE(static_cast<int>(notice));
        // Turned round before each notice, so the value saved by the first notice cannot pass for
        // a save by the second.
        PlayerData::flagMapTutorial = !PlayerData::flagMapTutorial;
        // The value is read back with no frame in between, so the save has to be done before
        // notify returns. The default of -1 would show a key that was never written.
        engine::Application::notify(notice);
        // Flags are stored inverted: 0 for true.
        EXPECT_EQ(engine::PreferenceStore::getInt("maptutorial", -1), PlayerData::flagMapTutorial ? 0 : 1);
    }
    // Coming back saves nothing more.
    PlayerData::flagMapTutorial = !PlayerData::flagMapTutorial;
    engine::Application::notify(engine::Application::Notice::Foreground);
    // The flag was turned round after the quit, so memory and store now disagree. If the flag is
    // now true, the store still holds the 1 of the last save; a save on coming back would have
    // made it 0.
    EXPECT_NE(engine::PreferenceStore::getInt("maptutorial", -1), PlayerData::flagMapTutorial ? 0 : 1);
}
