// The shared enumerations (values and the names log lines print) and the current-location values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/ConstantsApp.h"
#include "app/Enumerations.h"
#include "engine/core/Log.h"
#include "qz/utils/HelperFunctions.h"

namespace {

// Every member with its number, in declaration order.
template <class E> std::vector<std::pair<int, std::string>> membersOf() {
    std::vector<std::pair<int, std::string>> out;
    // Keeps the order getEnumList gives, so the comparisons below check order as well as number
    // and name.
    for (E value : QZ::HelperFunctions::getEnumList<E>()) out.emplace_back(static_cast<int>(value), toString(value));
    return out;
}

using Members = std::vector<std::pair<int, std::string>>;

}  // namespace

// Each list is compared whole: a member that is added, removed, renamed, renumbered or moved fails
// the test. A deliberate change to an enumeration has to be made here too.
TEST(Enumerations, ValuesAndNamesAreTheContract) {
    EXPECT_EQ(membersOf<FLOW_EVENT>(), (Members{{0, "SPLASH_PLAY"},
                                                {1, "GAMEPLAY_LOADING_COMPLETE"},
                                                {2, "GAMEPLAY_PAUSE"},
                                                {3, "PAUSE_RESUME_GAME"},
                                                {4, "PAUSE_EXIT_GAME"},
                                                {5, "GAMEPLAY_WIN"},
                                                {6, "GAMEPLAY_LOSE"},
                                                {7, "IMAGE_PREVIEW_OPEN"},
                                                {8, "IMAGE_PREVIEW_CLOSE"},
                                                {9, "INTRO_OPEN"},
                                                {10, "INTRO_CLOSE"}}));
    EXPECT_EQ(membersOf<HUD_STATE>(), (Members{{0, "CAPTURE"}, {1, "CAPTURE_PREVIEW"}, {2, "VIEW"}, {3, "MAP"}}));
    EXPECT_EQ(membersOf<SWIPE>(), (Members{{0, "UP"}, {1, "DOWN"}, {2, "LEFT"}, {3, "RIGHT"}}));
    // Names recur across enumerations with other numbers: MAP is 2 here but 3 in HUD_STATE, so a
    // number means nothing without its type.
    EXPECT_EQ(membersOf<TUTORIAL_TYPE>(),
              (Members{{0, "CAPTURE"}, {1, "ADD_PHOTO"}, {2, "MAP"}, {3, "VIEW"}, {4, "AR_PREVIEW"}}));
    EXPECT_EQ(membersOf<WORLD_STATE>(),
              (Members{{0, "INIT"}, {1, "INTRO"}, {2, "GAMEPLAY"}, {3, "ENDGAME"}, {4, "EXIT"}}));
    EXPECT_EQ(membersOf<SCREEN_STATE>(),
              (Members{{0, "IDLE"}, {1, "TRANSITION_IN"}, {2, "TRANSITION_OUT"}, {3, "CLOSED"}}));
    EXPECT_EQ(membersOf<INTRO_STATE>(), (Members{{0, "EULA"}, {1, "INTRO"}, {2, "TIMEOUT"}, {3, "DECLINED"}}));
    // Checked when compiling: these three must stay four bytes wide.
    static_assert(sizeof(FLOW_EVENT) == 4 && sizeof(HUD_STATE) == 4 && sizeof(SWIPE) == 4);
}

TEST(Enumerations, LogLinesShowTheMemberName) {
    auto log = engine::CaptureLogSink::attach();
    engine::Log::info("FLOW " + toString(FLOW_EVENT::IMAGE_PREVIEW_CLOSE));
    EXPECT_TRUE(log->contains("FLOW IMAGE_PREVIEW_CLOSE"));

    std::ostringstream text;
    // FLOW_EVENT ends at 10, so 42 has no name to print and falls back to its digits.
    text << HUD_STATE::MAP << " " << WORLD_STATE::ENDGAME << " " << static_cast<FLOW_EVENT>(42);
    EXPECT_EQ(text.str(), "MAP ENDGAME 42") << "a value without a member prints its number";
    // The way back from a name to its member, the reverse of toString.
    EXPECT_EQ(QZ::HelperFunctions::stringToEnum<FLOW_EVENT>("INTRO_CLOSE", true), FLOW_EVENT::INTRO_CLOSE);
}

// These are static values, so the test holds only if nothing earlier in the same process has set a
// location.
TEST(ConstantsApp, BeforeAnyFixThereIsNoPositionAndNoPlace) {
    // The flag is false even though no position is known yet, so it cannot be used alone to tell
    // whether there is a fix. Nor can the zeros below, as latitude 0, longitude 0 is a real point
    // on the globe.
    EXPECT_FALSE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_EQ(ConstantsApp::CURRENT_LATITUDE, 0.0f);
    EXPECT_EQ(ConstantsApp::CURRENT_LONGITUDE, 0.0f);
    EXPECT_EQ(ConstantsApp::LOCATION_ACCURACY, 0.0f);
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "");
    // Pins the declared type, since the comparisons above would also pass with a double.
    static_assert(std::is_same_v<decltype(ConstantsApp::CURRENT_LATITUDE), float>, "single precision");
}
