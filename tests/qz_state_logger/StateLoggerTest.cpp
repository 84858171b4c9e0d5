// StateLogger writes the AR session's state at error level when it starts and on every change.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "qz/utils/StateLogger.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "support/Frames.h"

using namespace services;

// Binds a fake session before the logger is added, then changes its state between frames and
// compares the captured lines with the sequence of states. The logger notices a change while
// frames run, so each new state gets at least one frame.
TEST(StateLogger, LogsTheStateOnStartAndEachChangeAtErrorLevel) {
    auto session = std::make_shared<FakeArSession>();
    Services::bind<ArSession>(session);
    session->setState(ArSessionState::Initializing);
    auto capture = engine::CaptureLogSink::attach();
    auto* object = engine::SceneObject::create("AR Session");
    auto* logger = object->addComponent<QZ::StateLogger>();
    // Three frames in one state must add one line, not three.
    testing_support::runFrames(3);
    session->setState(ArSessionState::Tracking);
    testing_support::runFrames(3);
    session->setState(ArSessionState::Initializing);
    testing_support::runFrame();
    session->setState(ArSessionState::Tracking);
    testing_support::runFrame();
    EXPECT_EQ(logger->state, ArSessionState::Tracking);

    std::vector<std::string> logged;
    for (auto& line : capture->lines()) {
        EXPECT_EQ(line.level, engine::LogLevel::Error) << line.text;
        logged.push_back(line.text);
    }
    // Eight frames give four lines; returning to an earlier state is logged again.
    EXPECT_EQ(logged, (std::vector<std::string>{"Initializing", "Tracking", "Initializing", "Tracking"}));
}
