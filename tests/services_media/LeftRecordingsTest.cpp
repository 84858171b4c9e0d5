// The recorder's files as a later run finds them: which of them a run that crashed left behind (no
// recorder holds them), and which of those still play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/render/Texture.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "support/WaitFor.h"
#include "support/TempDir.h"

using namespace services;
namespace fs = std::filesystem;

namespace {

class LeftRecordings : public ::testing::Test {
protected:
    // The recorders of this test write into a temporary folder of its own.
    void SetUp() override {
        if (const char* previous = std::getenv("TMPDIR")) _previous = previous;
        ::setenv("TMPDIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        if (_previous.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", _previous.c_str(), 1);
    }

    static void age(const fs::path& file) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    }
    fs::path plant(const std::string& name, const std::string& bytes = "mp4?") const {
        dir.write(name, bytes);
        age(dir.file(name));
        return dir.file(name);
    }
    // A short finished recording; its path, the recorder already gone.
    std::string record() {
        std::string path;
        RecorderSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.onFinished = [&path](const std::string& p) { path = p; };
        {
            FfmpegMp4Recorder recorder(settings, 200);
            engine::Texture picture(64, 48);
            picture.fill({200, 90, 40, 255});
            for (int i = 0; i < 15; ++i) recorder.commitFrame(picture, i * 1'000'000'000LL / 30);
            recorder.finishWriting();
        }
        testing_support::runFramesUntil([&] { return !path.empty(); }, 30);
        return path;
    }

    testing_support::TempDir dir;
    FfmpegRecorderFactory factory;

private:
    std::string _previous;
};

TEST_F(LeftRecordings, OnlyRecordingFilesThatNoRecorderHoldsAreLeftBehind) {
    const fs::path left = plant("ormaline-recording-AAAAAA.mp4");
    dir.write("ormaline-recording-BBBBBB.mp4", "just made");  // a recorder may not hold it yet
    plant("holiday.mp4");
    plant("ormaline-recording-.mp4");
    fs::create_symlink(left, dir.file("ormaline-recording-LINKED.mp4"));

    RecorderSettings settings;
    settings.width = 64;
    settings.height = 48;
    auto live = std::make_unique<FfmpegMp4Recorder>(settings);
    ASSERT_FALSE(live->path().empty());
    EXPECT_EQ(fs::path(live->path()).parent_path(), fs::path(dir.path()));
    age(live->path());

    EXPECT_EQ(factory.leftRecordings(), std::vector<std::string>{left.string()}) << "the live one is held";
    // A recorder that is gone lets its file go: had its run crashed, the next one finds it.
    const std::string made = live->path();
    live.reset();
    std::ofstream(made) << "cut short";
    age(made);
    auto found = factory.leftRecordings();
    std::vector<std::string> expected{left.string(), made};
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());  // the recorder's name is random: either may come first
    EXPECT_EQ(found, expected);
}

TEST_F(LeftRecordings, AFinishedRecordingPlaysAndOneCutShortDoesNot) {
    const std::string whole = record();
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(factory.playable(whole));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(factory.playable(plant("cut.mp4", bytes.substr(0, bytes.size() / 2)).string()));
    EXPECT_FALSE(factory.playable(plant("empty.mp4", "").string()));
    EXPECT_FALSE(factory.playable(plant("text.mp4", "not a video at all").string()));
    EXPECT_FALSE(factory.playable(dir.file("missing.mp4")));
}

}  // namespace
