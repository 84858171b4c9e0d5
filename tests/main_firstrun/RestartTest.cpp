// The agreement across runs of the app on the same data folder. Each run is a process of its
// own (forked before anything is loaded), so every run reads the saved state from disk afresh.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "photos/PlayerData.h"
#include "screens_support/AppFixture.h"

using namespace app_testing;

namespace {

class AgreementAcrossRuns : public AppTest {
protected:
    // Runs one start of the app in a child process; true when all its expectations held.
    bool run(const std::function<void()>& pRun) {
        const pid_t child = fork();
        if (child == 0) {
            pRun();
            std::fflush(stdout);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static bool shown(const char* name) { return engine::SceneObject::find(name) != nullptr; }
    static void settle() { testing_support::runFrames(10); }
};

}  // namespace

TEST_F(AgreementAcrossRuns, DeclinedThenQuitThenAcceptedThenSkipped) {
    // First run: the agreement, declined; the app is closed from the declined panel.
    EXPECT_TRUE(run([&] {
        FlowRecorder flow;
        startApp();
        ASSERT_TRUE(reachIntro());
        settle();
        EXPECT_TRUE(shown("TrayEULA"));
        ASSERT_TRUE(press("ButtonDecline"));
        ASSERT_TRUE(press("ButtonCloseApp"));
        EXPECT_TRUE(engine::Application::quitRequested());
        engine::Application::notify(engine::Application::Notice::Quit);  // as the host does
        EXPECT_EQ(flow.count(FLOW_EVENT::INTRO_CLOSE), 0u);
    }));
    // Second run: straight to the declined panel; back to the agreement and accepted.
    EXPECT_TRUE(run([&] {
        FlowRecorder flow;
        startApp();
        ASSERT_TRUE(reachIntro());
        settle();
        EXPECT_TRUE(shown("TrayDeclined"));
        EXPECT_FALSE(shown("TrayEULA"));
        ASSERT_TRUE(press("ButtonViewAgreement"));
        EXPECT_TRUE(shown("TrayEULA"));
        ASSERT_TRUE(press("ButtonAccept"));
        EXPECT_EQ(flow.count(FLOW_EVENT::INTRO_CLOSE), 1u);
        engine::Application::notify(engine::Application::Notice::Quit);
    }));
    // Third run: the intro passes straight on; the agreement is never shown.
    EXPECT_TRUE(run([&] {
        FlowRecorder flow;
        bool agreementSeen = false;
        startApp();
        fakes.arSession->setState(services::ArSessionState::Tracking);
        ASSERT_TRUE(runUntil([&] {
            agreementSeen = agreementSeen || shown("TrayEULA") || shown("TrayDeclined");
            return flow.count(FLOW_EVENT::INTRO_CLOSE) > 0;
        }));
        testing_support::runFrame();
        EXPECT_FALSE(agreementSeen);
        EXPECT_FALSE(shown("ScreenIntro"));
        EXPECT_TRUE(PlayerData::flagAcceptedEULA);
        EXPECT_FALSE(PlayerData::flagDeclinedEULA);
    }));
}
