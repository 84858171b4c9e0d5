#pragma once
// A resources folder of its own for each test (copied from resources/ here, plus pictures and
// sounds made on the spot), the bundle packer run as a user runs it, and the manager's pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/storage/DataFolders.h"
#include "qz/utils/FrameEvents.h"
#include "support/TempDir.h"

extern char** environ;

namespace assets_test {

inline const std::string kFixtures = std::string(ORMALINE_SOURCE_DIR) + "/tests/qz_assets";

// A mono 16-bit PCM WAV file: its sample rate tells one clip from another.
inline std::vector<uint8_t> wavBytes(int sampleRate, int frames) {
    std::vector<uint8_t> b;
    b.reserve(44 + static_cast<size_t>(frames) * 2);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(i % 2 ? 8000 : -8000));
    return b;
}

inline void writeBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(engine::writeFileBytes(file, bytes)) << file;
}

inline void writePicture(const std::string& file, int width, int height, engine::Color32 color) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    engine::Texture picture(width, height);
    picture.fill(color);
    ASSERT_TRUE(engine::saveImageFile(picture, file)) << file;
}

// Runs tools/pack_bundle.py; its exit code.
inline int packBundle(const std::string& source, const std::string& output) {
    std::vector<std::string> args = {"python3", std::string(ORMALINE_SOURCE_DIR) + "/tools/pack_bundle.py", source,
                                     output};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// One pass of the asset manager, as the controller raises it each frame.
inline void pass(int count = 1) {
    for (int i = 0; i < count; ++i) QZ::FrameEvents::eventUpdateUnscaledTime.raise(1.0f / 60.0f);
}

// Sizes and sample rates that tell the built-in assets from the bundle's.
constexpr int kBuiltinCompassSize = 4;
constexpr int kBundleCompassSize = 6;
constexpr int kBuiltinEquipRate = 22050;
constexpr int kBundleEquipRate = 44100;

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = engine::CaptureLogSink::attach();
        std::filesystem::copy(kFixtures + "/resources", resources(), std::filesystem::copy_options::recursive);
        writePicture(resources() + "/Sprites/ui/compass.png", kBuiltinCompassSize, kBuiltinCompassSize,
                     {255, 0, 0, 255});
        writeBytes(resources() + "/Sound/equip.wav", wavBytes(kBuiltinEquipRate, 64));
        engine::DataFolders::shipped(resources());
        // Only what the test puts there: none of the build's rasterised sprites.
        engine::DataFolders::generated("");
    }

    std::string resources() const { return dir.file("resources"); }

    // The bundle folder of the fixtures plus its pictures and clip, packed by the tool into the
    // resources' bundles folder under pName.
    void packFixtureBundle(const std::string& pName = "extra.bundle") {
        const std::string source = dir.file("source-of-" + pName);
        std::filesystem::copy(kFixtures + "/bundle", source, std::filesystem::copy_options::recursive);
        writePicture(source + "/Sprites/ui/compass.png", kBundleCompassSize, kBundleCompassSize, {0, 0, 255, 255});
        writePicture(source + "/Sprites/ui/sheet.png", 16, 8, {0, 255, 0, 255});
        writeBytes(source + "/Sound/equip.wav", wavBytes(kBundleEquipRate, 64));
        ASSERT_EQ(packBundle(source, resources() + "/bundles/" + pName), 0);
    }

    testing_support::TempDir dir;
    std::shared_ptr<engine::CaptureLogSink> log;
};

}  // namespace assets_test
