// Selecting a photo hides the others and deselecting brings every one of them back, however the
// taps are timed against the 0.2 s shrink and growth of the photos.
#include <cmath>

#include "world_world/WorldFixture.h"

namespace {

const glm::quat FACING_AWAY = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));

// One round: select the photo ahead, wait, turn away and tap empty space, wait, turn back.
struct Round {
    float selectedFor;    // seconds between the select and the deselect
    float deselectedFor;  // seconds after the deselect before the next round
};

struct Timing {
    const char* name;
    std::vector<Round> rounds;
};

void PrintTo(const Timing& timing, std::ostream* out) { *out << timing.name; }

class WorldSelectionTiming : public WorldTest, public ::testing::WithParamInterface<Timing> {
protected:
    void wait(float seconds) { step(static_cast<int>(std::lround(seconds / DT))); }
};

}  // namespace

TEST_P(WorldSelectionTiming, DeselectingShowsEveryPhotoTheSelectionHid) {
    addRecord(A, {0, 0, 2});
    addRecord(B, {3, 0, 2});
    addRecord(C, {-3, 0, 2});
    startWorld();
    cameraAt({0, 0, 0});
    for (const Round& round : GetParam().rounds) {
        tapCentre();
        ASSERT_EQ(world->selectedPhotoElement(), world->photoElement(A));
        wait(round.selectedFor);
        cameraAt({0, 0, 0}, FACING_AWAY);
        tapCentre();
        ASSERT_EQ(world->selectedPhotoElement(), nullptr);
        wait(round.deselectedFor);
        cameraAt({0, 0, 0});
    }
    wait(1.0f);
    for (const auto& uid : {A, B, C}) {
        auto* element = world->photoElement(uid);
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(element->sceneObject().activeSelf()) << uid << " is hidden";
        EXPECT_FLOAT_EQ(element->scaleFactor(), element->scaleFactorMax) << uid << " is not at its full size";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Taps, WorldSelectionTiming,
    ::testing::Values(Timing{"DeselectedWithinATenth", {{0.1f, 1.0f}}},
                      Timing{"DeselectedInTheFirstFrames", {{0.05f, 1.0f}}},
                      Timing{"DeselectedJustBeforeTheShrinkEnds", {{0.18f, 1.0f}}},
                      Timing{"DeselectedAfterTheShrink", {{0.5f, 1.0f}}},
                      Timing{"SecondRoundAfterAFullFirst", {{0.6f, 0.3f}, {0.8f, 0.0f}}},
                      Timing{"SecondRoundWhileTheOthersStillGrow", {{0.6f, 0.1f}, {0.8f, 0.0f}}},
                      Timing{"QuickRoundsBackToBack", {{0.1f, 0.05f}, {0.1f, 0.05f}, {0.1f, 0.0f}}},
                      Timing{"QuickThenSlow", {{0.05f, 0.1f}, {0.8f, 0.0f}}},
                      Timing{"SelectedAgainInTheSameFrames", {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.0f}}}),
    [](const ::testing::TestParamInfo<Timing>& info) { return std::string(info.param.name); });
