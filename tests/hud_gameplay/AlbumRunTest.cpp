// The HUD on the real media backends, rendered headless: a photo from the shutter to a pinned
// photo, a screenshot and a recording into the album folder, the recording checked as a player
// reads it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/Deployment.h"
#include "engine/core/MainThread.h"
#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "hud_gameplay/HudFixture.h"
#include "photos/PhotoManager.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/ScriptedPicker.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "services/media/linux/ToneMicrophone.h"
#include "services_media/Probe.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload leaves the list empty while the folder does not exist, so the tests can
// poll an album before its first file is written. The extension is compared with its dot, and the
// order of the result is whatever the directory gives.
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension) found.push_back(entry.path());
    return found;
}

}  // namespace

class HudAlbumRun : public HudTest {
protected:
    void SetUp() override {
        // The recorders' temporary files go into a folder of this test, where the HUD's start
        // finds no recording another run left behind.
        ::setenv("TMPDIR", data.path().c_str(), 1);
        // The stored photo, the screenshot and the video are later checked against these numbers.
        width = 540, height = 960;
        gpu = engine::GpuContext::createHeadless(width, height);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        HudTest::SetUp();
        tutorialsSeen();
        Deployment::album("Trip");
        folders = std::make_shared<services::FolderGallery>(data.file("gallery"),
                                                            std::make_shared<services::ScriptedPicker>());
        // The folder gallery, the tone microphone and the FFmpeg recorder are bound before either
        // test calls openHud(), so the HUD opens with them in place.
        services::Services::bind<services::Gallery>(folders);
        services::Services::bind<services::Microphone>(std::make_shared<services::ToneMicrophone>());
        services::Services::bind<services::RecorderFactory>(std::make_shared<services::FfmpegRecorderFactory>());
        ar->setCameraImage(engine::loadImageFile(std::string(ORMALINE_TEST_DATA) + "/coffee.png"));
    }
    void TearDown() override {
        // The album name is set through a static call and would outlive the fixture, so it is
        // replaced once the base has torn down.
        HudTest::TearDown();
        Deployment::album("");
    }
    // "Trip" has to stay the name given to Deployment::album in SetUp, or the tests look in a
    // folder nothing is written to.
    fs::path album() const { return fs::path(folders->root()) / "Trip"; }

    // Destroyed with the fixture object, after TearDown, so the context is still there while the
    // base tears down.
    std::unique_ptr<engine::GpuContext> gpu;
    std::shared_ptr<services::FolderGallery> folders;
};

// One HUD goes through three stages in a row: pin, screenshot, recording. The later checks build
// on the earlier ones: exactly one .jpg in the album also shows that pinning put no copy there.
TEST_F(HudAlbumRun, AShutterPressEndsAsAPinnedPhotoAndTheCameraModeFillsTheAlbum) {
    openHud();

    // Create mode: shutter, then pin.
    ASSERT_TRUE(press("CaptureButton"));
    step(2);
    ASSERT_TRUE(shown("CapturePreview"));
    ASSERT_TRUE(press("ButtonUpload"));
    step(30);
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    const std::string uid = PlayerData::photos[0]->uid;
    auto file = PhotoManager::photoPath(uid);
    ASSERT_TRUE(file && fs::exists(*file));
    auto stored = engine::loadImageFile(*file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width(), 540);
    EXPECT_EQ(count(Manifest::Sprite::notification_ARpinned().path), 1) << "the world hung the new photo";
    EXPECT_FALSE(shown("CapturePreview"));
    EXPECT_TRUE(shown("CapButtons"));

    // Camera mode: a screenshot.
    ASSERT_TRUE(press("ButtonCameraMode"));
    // Swiping left brings the camera mode to its picture button; the swipe to the right further
    // down goes back to recording.
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.3f);
    ASSERT_TRUE(press("PictureButton"));
    step(3);
    const auto photos = filesIn(album(), ".jpg");
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_TRUE(photos[0].filename().string().starts_with("OrmalinePhoto_"));
    auto shot = engine::loadImageFile(photos[0].string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 540);
    EXPECT_EQ(shot->height(), 960);
    // The AR view's camera picture (a brown cup), not an empty frame; no HUD over it.
    const auto centre = shot->getPixel32(270, 480);
    EXPECT_GT(int(centre.r) + centre.g + centre.b, 120);
    engine::saveImageFile(*shot, (fs::temp_directory_path() / "hud-album-screenshot.png").string());

    // And a recording of a little over a second.
    ConstantsEvent::dispatchSwipe(SWIPE::RIGHT);
    seconds(0.3f);
    ASSERT_TRUE(press("RecordButton"));
    const auto started = std::chrono::steady_clock::now();
    int frames = 0;
    // The loop runs on wall time while the app's clock advances a fixed step per frame, so the
    // frame count, not the 1.3 seconds, gives the expected length. The sleep leaves the encoder
    // time to work.
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(1300)) {
        step();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    ASSERT_TRUE(press("RecordButton"));
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The file may turn up some time after the stop press, so frames keep running until it is
    // there, for at most 1000 rounds of at least 10 ms, about 10 seconds, before the size check
    // below fails.
    for (int i = 0; i < 1000 && filesIn(album(), ".mp4").empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto videos = filesIn(album(), ".mp4");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(videos[0].filename().string().starts_with("OrmalineVideo_"));

    const auto probed = testing_support::probe(videos[0].string());
    const auto* video = testing_support::stream(probed, "video");
    const auto* sound = testing_support::stream(probed, "audio");
    ASSERT_TRUE(video && sound) << probed.dump();
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["width"], 540);
    EXPECT_EQ((*video)["height"], 960);
    EXPECT_EQ((*sound)["codec_name"], "aac");
    EXPECT_EQ(testing_support::number(*sound, "sample_rate"), 44100);
    EXPECT_EQ((*sound)["channels"], 2);
    // With 78 frames the expected length is 1.3 + 0.033 s, and the tolerance accepts 1.3 to 1.367
    // s.
    const double duration = testing_support::number(probed["format"], "duration");
    // The app's time, 1/60 s a frame here however long the frames took, and the last frame's.
    EXPECT_NEAR(duration, frames / 60.0 + 1 / 30.0, 1 / 30.0) << frames << " frames in " << recorded << " s";
    const double shownFrames = testing_support::number(*video, "nb_read_frames");
    // Integer division: 78 frames ask for more than 19 in the file.
    EXPECT_GT(shownFrames, frames / 4) << "frames are only dropped while the encoder is behind";
    EXPECT_LE(shownFrames, frames + 1);
    const std::string picture = testing_support::decodeFirstPicture(videos[0].string());
    ASSERT_EQ(picture.size(), 540u * 960u * 3u);
    // Row 480, column 270 at three bytes a pixel is byte 778410. The casts below matter because a
    // plain char may be signed, and bright values would then count as negative.
    const size_t middle = (480u * 540u + 270u) * 3u;
    EXPECT_GT(int(uint8_t(picture[middle])) + uint8_t(picture[middle + 1]) + uint8_t(picture[middle + 2]), 120);
}

TEST_F(HudAlbumRun, TheVideoHoldsTheArViewWithoutTheHud) {
    auto green = std::make_shared<engine::Texture>(64, 64);
    green->fill({40, 160, 60, 255});
    ar->setCameraImage(green);
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    seconds(2.5f);
    ASSERT_TRUE(press("RecordButton"));
    for (int i = 0; i < 20; ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    ASSERT_TRUE(press("RecordButton"));
    for (int i = 0; i < 1000 && filesIn(album(), ".mp4").empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto videos = filesIn(album(), ".mp4");
    ASSERT_EQ(videos.size(), 1u);
    const std::string picture = testing_support::decodeFirstPicture(videos[0].string());
    ASSERT_EQ(picture.size(), 540u * 960u * 3u);
    // The HUD's white tabs, shutter ring and timer are nowhere in it: only the camera's green.
    size_t light = 0, green_ = 0;
    for (size_t p = 0; p < picture.size(); p += 3) {
        const int r = uint8_t(picture[p]), g = uint8_t(picture[p + 1]), b = uint8_t(picture[p + 2]);
        light += r > 180 && g > 180 && b > 180;
        // The fill has green 120 above red and 100 above blue, so the margin of 60 leaves room for
        // what colour conversion and H.264 change.
        green_ += g > r + 60 && g > b + 60;
    }
    EXPECT_EQ(light, 0u);
    // Of 518400 pixels, more than 492480 have to be green.
    EXPECT_GT(green_, picture.size() / 3 * 95 / 100);
}
