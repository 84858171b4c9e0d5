// A first run from a fresh data folder, as the user sees it: the loading screen until the AR
// scene is loaded and tracking, then the agreement; accepting it goes on to the camera HUD.
#include <gtest/gtest.h>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "photos/PlayerData.h"
#include "screens/ScreenBase.h"
#include "screens/ScreenManager.h"
#include "screens_support/AppFixture.h"

using namespace app_testing;

namespace {

class FirstRun : public AppTest {
protected:
    FlowRecorder flow;
};

bool arSceneLoaded() { return engine::SceneManager::sceneByBuildIndex(Manifest::Scene::PhotoScene) != nullptr; }

}  // namespace

TEST_F(FirstRun, LoadingLastsUntilTheArSessionTracksThenTheAgreementShows) {
    startApp();
    ASSERT_TRUE(runUntil(arSceneLoaded));
    fakes.arSession->setState(services::ArSessionState::Initializing);
    testing_support::runFrames(600);  // ten seconds of a session that does not track
    EXPECT_EQ(flow.count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 0u);
    EXPECT_EQ(ScreenManager::currentScreen()->screen, "Screens/ScreenLoading");

    fakes.arSession->setState(services::ArSessionState::Tracking);
    testing_support::runFrames(3);
    EXPECT_EQ(flow.events, std::vector<FLOW_EVENT>{FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE});
    EXPECT_TRUE(log->contains("Load complete"));
    ASSERT_EQ(ScreenManager::openScreens().size(), 1u);
    EXPECT_EQ(ScreenManager::currentScreen()->screen, "Screens/ScreenIntro");
    testing_support::runFrames(3);
    EXPECT_EQ(flow.count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1u) << "announced once";
    ASSERT_NE(engine::SceneObject::find("TrayEULA"), nullptr);
    EXPECT_EQ(engine::SceneObject::find("TrayDeclined"), nullptr);
    EXPECT_EQ(engine::SceneObject::find("ScreenLoading"), nullptr);
}

TEST_F(FirstRun, LoadingWaitsForTheStartUpSettingsCheck) {
    startApp();
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, false);
    fakes.arSession->setState(services::ArSessionState::Tracking);
    ASSERT_TRUE(runUntil(arSceneLoaded));
    testing_support::runFrames(30);
    EXPECT_EQ(flow.count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 0u);
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
    testing_support::runFrames(2);
    EXPECT_EQ(flow.count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1u);
}

TEST_F(FirstRun, AcceptingTheAgreementGoesOnToTheCameraHud) {
    startApp();
    ASSERT_TRUE(reachIntro());
    testing_support::runFrames(10);
    ASSERT_TRUE(press("ButtonAccept"));
    EXPECT_EQ(flow.events.back(), FLOW_EVENT::INTRO_CLOSE);
    EXPECT_TRUE(PlayerData::flagAcceptedEULA);
    EXPECT_EQ(fakes.analytics->events, std::vector<std::string>{"eula_accepted"});
    testing_support::runFrame();
    EXPECT_EQ(engine::SceneObject::find("ScreenIntro"), nullptr);
    ASSERT_EQ(ScreenManager::openScreens().size(), 1u);
    EXPECT_EQ(ScreenManager::currentScreen()->screen, "Screens/ScreenGameplay");
    // The world hides the compass it found as the game starts; the template is checked as built.
    for (const auto& line : log->lines()) EXPECT_EQ(line.text.find("the template"), std::string::npos) << line.text;
}
