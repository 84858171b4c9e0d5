// Desktop permissions: granted unless --deny names them; answers come a frame later.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Log.h"
#include "services/device/fake/FakePermissions.h"
#include "services/device/linux/DesktopPermissions.h"
#include "support/Frames.h"

using namespace services;

namespace {
// Exercises two implementations of one permission interface: an immediate yes or no from
// hasPermission, and a callback from requestPermission that is awaited by running frames. The
// desktop version takes its refusals from a comma-separated list, while the fake is scripted
// through set, userAnswer and answerPending. Callbacks write into optional values, so a test can
// tell a refusal from an answer that has not come.
const std::string AUDIO = "android.permission.RECORD_AUDIO";
const std::string LOCATION = "android.permission.ACCESS_FINE_LOCATION";
const std::string STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";
}  // namespace

TEST(DesktopPermissions, TheDenySettingRefusesWhatItNames) {
    struct Case {
        const char* deny;  // nullptr: not set
        bool audio, location, storage;
    } cases[] = {
        {nullptr, true, true, true},
        {"", true, true, true},
        {"RECORD_AUDIO", false, true, true},
        {"android.permission.ACCESS_FINE_LOCATION", true, false, true},
        {"RECORD_AUDIO,WRITE_EXTERNAL_STORAGE", false, true, false},
        {" RECORD_AUDIO , ACCESS_FINE_LOCATION ", false, false, true},
        {"AUDIO", true, true, true},         // a part of a name is not a name
        {"record_audio", true, true, true},  // names are exact
        {"permission.RECORD_AUDIO", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deny ? c.deny : "(unset)");
        // The unset row takes the default constructor, because building a string from a null
        // pointer is undefined.
        const DesktopPermissions permissions = c.deny ? DesktopPermissions(c.deny) : DesktopPermissions();
        EXPECT_EQ(permissions.hasPermission(AUDIO), c.audio);
        EXPECT_EQ(permissions.hasPermission(LOCATION), c.location);
        EXPECT_EQ(permissions.hasPermission(STORAGE), c.storage);
    }
}

TEST(DesktopPermissions, RequestsAreAnsweredOnALaterFrameAndLogged) {
    auto log = engine::CaptureLogSink::attach();
    DesktopPermissions desktop("RECORD_AUDIO");
    Permissions& permissions = desktop;
    std::optional<bool> audio, location;
    permissions.requestPermission(AUDIO, [&](bool granted) { audio = granted; });
    permissions.requestPermission(LOCATION, [&](bool granted) { location = granted; });
    permissions.requestPermission(STORAGE);  // nobody listening is fine
    // This must stand before the frame runs: an answer given inside requestPermission would
    // already have filled the optional.
    EXPECT_FALSE(audio.has_value());
    testing_support::runFrame();
    // An empty optional does not equal false, so this also proves the callback ran.
    EXPECT_EQ(audio, false);
    EXPECT_EQ(location, true);
    EXPECT_TRUE(log->contains("Permission \"" + AUDIO + "\" refused"));
    EXPECT_TRUE(log->contains("Permission \"" + LOCATION + "\" granted"));
}

TEST(FakePermissions, ScriptsTheUsersAnswer) {
    FakePermissions p;
    EXPECT_TRUE(p.hasPermission(AUDIO));
    // Switched off first, so that the grant at the end shows as a change of stored state.
    p.set(AUDIO, false);
    p.userAnswer = FakePermissions::UserAnswer::Refuse;
    std::optional<bool> answer;
    p.requestPermission(AUDIO, [&](bool g) { answer = g; });
    testing_support::runFrame();
    EXPECT_EQ(answer, false);

    p.userAnswer = FakePermissions::UserAnswer::NoAnswer;
    answer.reset();
    p.requestPermission(AUDIO, [&](bool g) { answer = g; });
    testing_support::runFrames(3);
    EXPECT_FALSE(answer.has_value());
    // The held request is answered inside this call; no frame runs before the checks below.
    p.answerPending(true);
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(p.hasPermission(AUDIO));
    // The unanswered request is recorded too, so the same name appears twice.
    EXPECT_EQ(p.requests, (std::vector<std::string>{AUDIO, AUDIO}));
}
