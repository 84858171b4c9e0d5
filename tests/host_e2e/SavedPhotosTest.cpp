// Runs on a data folder whose photo library was saved beforehand (by this test, through the
// library itself): which photos the app restores at a place, where it hangs them, and that
// moving more than 20 m away leaves a photo out on the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {


// Two photos taken on an earlier visit: one by the river, one about 44 m north of it.
constexpr float HERE_LAT = 51.5007f, HERE_LON = -0.1246f;
constexpr float NORTH_LAT = 51.5011f;

std::shared_ptr<PhotoData> record(const char* uid, float lat, glm::vec3 position) {
    auto r = std::make_shared<PhotoData>();
    r->uid = uid;
    r->latitude = lat;
    r->longitude = HERE_LON;
    r->position = position;
    r->rotation = glm::quat(1, 0, 0, 0);
    return r;
}

class SavedPhotos : public ::testing::Test {
protected:
    // The library is saved by a child process, so this one's static state (the preference
    // store bound to one folder) stays untouched for the next case.
    void SetUp() override {
        const pid_t child = fork();
        if (child == 0) {
            engine::DataFolders::persistent(dir.file("data"));
            std::filesystem::create_directories(dir.file("data"));
            PlayerData::photos = {record("2026-12-20T10:00:001", HERE_LAT, {0.25f, 0.1f, 1.5f}),
                                  record("2026-12-20T10:05:002", NORTH_LAT, {-1, 0.2f, 2})};
            std::error_code ec;
            for (const auto& r : PlayerData::photos)
                std::filesystem::copy_file(std::string(ORMALINE_TEST_DATA) + "/coffee.png",
                                           dir.file("data/" + r->uid + ".png"), ec);
            // A second visit: the agreement accepted and the first-use cards seen.
            PlayerData::flagAcceptedEULA = true;
            PlayerData::flagCaptureTutorial = PlayerData::flagAddPhotoTutorial = PlayerData::flagCameraTutorial = false;
            PlayerData::flagMapTutorial = PlayerData::flagPreviewTutorial = PlayerData::flagSelectTutorial = false;
            const bool saved = !ec && PlayerData::Save() && engine::PreferenceStore::save();
            _exit(saved ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the library could not be saved";
    }
    host_test::Outcome play(const std::string& steps) {
        dir.write("s.json", "{\"steps\": [" + steps + "]}");
        return host_test::run(
            {"--headless", "--camera", "test", "--scenario", dir.file("s.json"), "--data-dir", dir.file("data"),
             "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--screen", "540x960"},
            host_test::NO_DISPLAY, dir.file("output.txt"));
    }
    testing_support::TempDir dir;
};

TEST_F(SavedPhotos, OnlyThePhotosWithin20MetresAreRestoredAtTheirPoses) {
    const auto r = play(R"(
        {"fix": {"lat": 51.5007, "lon": -0.1246}},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 30},
        {"until": {"shown": 1}, "timeout": 5},
        {"wait": 0.5},
        {"expect": {"shown": 1}},
        {"expect": {"photos": 2}},
        {"expect": {"photoAt": {"index": 0, "within": 0.001}}},
        {"expect": {"record": {"index": 0, "position": [0.25, 0.1, 1.5], "within": 0.0001}}},
        {"restart": true},
        {"fix": {"lat": 51.5011, "lon": -0.1246}},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 30},
        {"until": {"shown": 1}, "timeout": 5},
        {"wait": 0.5},
        {"expect": {"shown": 1}},
        {"expect": {"photoAt": {"index": 1, "within": 0.001}}})");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SavedPhotos, TappingAPhotoInTheSceneTwiceOpensIt) {
    // A tap by name on a scene object lands where the camera shows it.
    const auto r = play(R"(
        {"fix": {"lat": 51.5007, "lon": -0.1246}},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 30},
        {"until": {"shown": 1}, "timeout": 5},
        {"pose": {"position": [0, 0, 0], "euler": [0, 0, 0]}},
        {"wait": 1.5},
        {"tap": "PhotoObject"},
        {"wait": 0.5},
        {"expect": {"inactive": "NoSuchObject"}},
        {"tap": "PhotoObject"},
        {"until": {"log": "FLOW IMAGE_PREVIEW_OPEN"}, "timeout": 3})");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SavedPhotos, TheMapShowsPinsAndTheUserAndAPinOpensItsPhoto) {
    if (!std::filesystem::exists(std::string(ORMALINE_SOURCE_DIR) + "/resources/Screens/ScreenGameplay.json"))
        GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
    const auto r = play(R"(
        {"fix": {"lat": 51.5007, "lon": -0.1246}},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 30},
        {"wait": 1.5},
        {"expect": {"inactive": "MapElement"}},
        {"expect": {"pins": 0}},
        {"tap": "@onMapTab"},
        {"wait": 1.5},
        {"expect": {"active": "MapElement"}},
        {"expect": {"pins": 2}},
        {"expect": {"active": "UserPosition"}},
        {"tap": "MapElement"},
        {"until": {"screen": "Screens/ScreenImagePreview"}, "timeout": 5})");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SavedPhotos, AnExpectationOnAPhotoThatIsNotShownFails) {
    const auto r = play(R"(
        {"fix": {"lat": 51.5007, "lon": -0.1246}},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 30},
        {"until": {"shown": 1}, "timeout": 5},
        {"expect": {"photoAt": {"index": 1, "within": 0.001}}})");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("photo 2026-12-20T10:05:002 is not shown"), std::string::npos) << r.output;
}

TEST_F(SavedPhotos, TheRecordsSavedFieldsCanBeExpected) {
    const auto r = play(R"(
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 30},
        {"expect": {"record": {"index": 1, "starred": false}}},
        {"expect": {"record": {"index": 1, "starred": true}}})");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("step 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("is not starred"), std::string::npos) << r.output;
}

}  // namespace
