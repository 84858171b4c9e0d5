// Swipes from finished touches: thresholds, the dominant axis and equal movement.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/ConstantsEvent.h"
#include "app/QZInputLite.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "support/Frames.h"

namespace {

class Swipes : public ::testing::Test {
protected:
    void SetUp() override {
        ConstantsEvent::eventSwipe.subscribe(this, &Swipes::onSwipe);
        input = engine::SceneObject::create("input")->addComponent<QZ::QZInputLite>();
        testing_support::runFrame();
    }
    void TearDown() override { ConstantsEvent::eventSwipe.unsubscribe(this, &Swipes::onSwipe); }

    void onSwipe(SWIPE s) { swipes.push_back(s); }

    // A touch that begins at from in one frame and ends at to in the next.
    void drag(glm::vec2 from, glm::vec2 to, int finger = 0) {
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerDown(finger, from);
        engine::FrameLoop::tick(1.0f / 60);
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerUp(finger, to);
        engine::FrameLoop::tick(1.0f / 60);
    }

    std::optional<SWIPE> swipeOf(glm::vec2 movement) {
        swipes.clear();
        drag({500, 500}, glm::vec2(500, 500) + movement);
        EXPECT_LE(swipes.size(), 1u);
        if (swipes.empty()) return std::nullopt;
        return swipes.front();
    }

    QZ::QZInputLite* input = nullptr;
    std::vector<SWIPE> swipes;
};

}  // namespace

TEST_F(Swipes, MovementsBeyondTheThresholdAlongTheLongerAxis) {
    struct Case {
        glm::vec2 movement;
        std::optional<SWIPE> swipe;
    };
    const std::vector<Case> cases{
        {{30, 25}, SWIPE::RIGHT},                            // right and up, mostly right
        {{-30, 5}, SWIPE::LEFT},   {{5, 40}, SWIPE::UP},     // screen y grows upwards
        {{-10, -21}, SWIPE::DOWN}, {{15, 0}, std::nullopt},  // 15 px in any direction is below 20
        {{0, -15}, std::nullopt},  {{-15, 15}, std::nullopt},
        {{20, 0}, std::nullopt},   // the threshold itself is not beyond it
        {{30, 30}, std::nullopt},  // equal movement: no axis wins
        {{-25, 25}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swipeOf(c.movement), c.swipe) << c.movement.x << ", " << c.movement.y;
    }
}

TEST_F(Swipes, TheThresholdIsAFieldAndButtonsSwipeDirectly) {
    input->SWIPE_THRESHOLD = 50;
    EXPECT_EQ(swipeOf({40, 0}), std::nullopt);
    EXPECT_EQ(swipeOf({60, 0}), SWIPE::RIGHT);

    swipes.clear();
    input->OnSwipeUp();
    input->OnSwipeDown();
    input->OnSwipeLeft();
    input->OnSwipeRight();
    EXPECT_EQ(swipes, (std::vector<SWIPE>{SWIPE::UP, SWIPE::DOWN, SWIPE::LEFT, SWIPE::RIGHT}));
}

TEST_F(Swipes, FingerPointsTrackTheTouchAndARecognisedSwipeMovesTheStart) {
    drag({100, 100}, {100, 180});
    EXPECT_EQ(input->fingerDown, glm::vec2(100, 180));
    EXPECT_EQ(input->fingerUp, glm::vec2(100, 180)) << "after a swipe the start moves to the end";

    drag({100, 100}, {105, 103});
    EXPECT_EQ(input->fingerUp, glm::vec2(100, 100)) << "no swipe: the start stays";
    EXPECT_EQ(input->fingerDown, glm::vec2(105, 103));

    // checkSwipe on its own uses the stored points.
    swipes.clear();
    input->fingerUp = {0, 0};
    input->fingerDown = {0, -100};
    input->checkSwipe();
    EXPECT_EQ(swipes, std::vector<SWIPE>{SWIPE::DOWN});
}
