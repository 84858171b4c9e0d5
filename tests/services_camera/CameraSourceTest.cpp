// What the camera settings name, and the FFmpeg input each becomes.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "services/camera/linux/CameraSource.h"

using namespace services;

TEST(CameraSource, SettingsNameTheTestSceneNoCameraADeviceOrAFile) {
    // A setting and what parsing must make of it: the kind, and the text that url() hands to
    // FFmpeg. None and World have no FFmpeg input, so their text is empty.
    struct Case {
        std::string setting;
        CameraFacing facing;
        CameraSource::Kind kind;
        std::string url;
    };
    const Case cases[] = {
        {"test", CameraFacing::BACK, CameraSource::Kind::Test, "testsrc2=size=720x1280:rate=30"},
        {"", CameraFacing::BACK, CameraSource::Kind::Test, "testsrc2=size=720x1280:rate=30"},
        {"test", CameraFacing::FRONT, CameraSource::Kind::Test, "testsrc=size=480x640:rate=30"},
        {"test:65x49", CameraFacing::BACK, CameraSource::Kind::Test, "testsrc2=size=64x48:rate=30"},
        {"none", CameraFacing::FRONT, CameraSource::Kind::None, ""},
        {"world", CameraFacing::BACK, CameraSource::Kind::World, ""},
        {"/dev/video0", CameraFacing::BACK, CameraSource::Kind::Device, "/dev/video0"},
        {"clips/walk.mp4", CameraFacing::BACK, CameraSource::Kind::File, "file:clips/walk.mp4"},
        // A name that looks like a protocol or a filter is still only a file name.
        {"http://example.org/feed", CameraFacing::BACK, CameraSource::Kind::File, "file:http://example.org/feed"},
        {"testsrc=size=10x10", CameraFacing::BACK, CameraSource::Kind::File, "file:testsrc=size=10x10"},
    };
    for (const Case& c : cases) {
        const CameraSource source = parseCameraSource(c.setting, c.facing);
        EXPECT_EQ(source.kind, c.kind) << c.setting;
        EXPECT_EQ(source.url(), c.url) << c.setting;
        EXPECT_EQ(source.facing, c.facing) << c.setting;
    }
}

TEST(CameraSource, AMalformedTestSizeFallsBackToTheDefaultWithALogLine) {
    auto capture = engine::CaptureLogSink::attach();
    // The settings cover words, a zero width, a width out of range, a missing height and trailing
    // text. Each costs one log line, so the shared capture counts five at the end.
    for (const char* setting : {"test:big", "test:0x10", "test:99999x10", "test:10x", "test:10x10x"}) {
        const CameraSource source = parseCameraSource(setting, CameraFacing::BACK);
        EXPECT_EQ(source.width, 720) << setting;
        EXPECT_EQ(source.height, 1280) << setting;
    }
    EXPECT_EQ(capture->count("is not a test size"), 5u);
}
