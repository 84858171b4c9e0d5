// The FFmpeg camera: the test scene, looping videos, still images, photos, and sources that fail.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "services/camera/linux/FfmpegCamera.h"
#include "support/WaitFor.h"
#include "support/TempDir.h"

using namespace services;
using testing_support::runFramesFor;
using testing_support::runFramesUntil;

namespace {

// The second argument is the stall time in seconds: with no new picture for 0.4 s the feed no
// longer counts as live. The camera is returned as a temporary and so is built directly in the
// caller's variable, without a copy or a move.
FfmpegCamera testCamera(CameraFacing facing = CameraFacing::BACK) {
    return FfmpegCamera(parseCameraSource("test:64x48", facing), 0.4);
}

// A short clip made with the ffmpeg command line: a solid colour, so its pictures are known.
std::string makeClip(const testing_support::TempDir& dir, const std::string& colour, int frames) {
    const std::string path = dir.file(colour + ".mp4");
    // The yuv420p conversion is lossy, so a clip's colours come back only approximately. Tests
    // compare them with thresholds instead of exact values.
    const std::string command = "ffmpeg -v quiet -y -f lavfi -i color=c=" + colour + ":size=32x24:rate=30 -frames:v " +
                                std::to_string(frames) + " -pix_fmt yuv420p " + path;
    // EXPECT is used because ASSERT macros need a function that returns void. A failed ffmpeg run
    // is therefore recorded, and the path is still returned.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

}  // namespace

TEST(FfmpegCamera, TheTestSceneMovesAndTheNewestFrameIsThePreviewTexture) {
    auto camera = testCamera();
    std::shared_ptr<engine::Texture> preview;
    int calls = 0;
    // The callback hands over the preview texture once per start. Later pictures are written into
    // that same texture, so a caller keeps the pointer and watches frameCount() to learn of new
    // ones.
    camera.startPreview([&](std::shared_ptr<engine::Texture> t) {
        preview = std::move(t);
        ++calls;
    });
    EXPECT_FALSE(camera.isLive()) << "no picture yet";
    ASSERT_TRUE(runFramesUntil([&] { return preview != nullptr; }));
    EXPECT_EQ(preview, camera.previewTexture());
    EXPECT_EQ(preview->width(), 64);
    EXPECT_EQ(preview->height(), 48);
    EXPECT_TRUE(camera.isLive());
    // The pixels are kept now because the next frames overwrite them in place. Waiting for three
    // more frames gives the scene time to change.
    const auto first = preview->pixels();
    const long frames = camera.frameCount();
    ASSERT_TRUE(runFramesUntil([&] { return camera.frameCount() >= frames + 3; }));
    EXPECT_NE(preview->pixels(), first) << "the scene moves";
    EXPECT_EQ(camera.previewTexture(), preview) << "one texture, new pixels";
    EXPECT_EQ(calls, 1) << "the preview callback comes once per start";

    camera.stopPreview();
    EXPECT_FALSE(camera.isPlaying());
    EXPECT_FALSE(camera.isLive());
    const long stoppedAt = camera.frameCount();
    // At 30 pictures a second a camera still running would deliver about four in 0.15 s, enough
    // for the count to give it away.
    runFramesFor(0.15);
    EXPECT_EQ(camera.frameCount(), stoppedAt) << "a stopped camera delivers nothing";
}

TEST(FfmpegCamera, TheTwoCamerasShowDifferentScenes) {
    auto back = testCamera(CameraFacing::BACK);
    auto front = testCamera(CameraFacing::FRONT);
    back.startPreview(nullptr);
    front.startPreview(nullptr);
    // Both cameras run at the same time, and each needs a first frame before its preview texture
    // can be read.
    ASSERT_TRUE(runFramesUntil([&] { return back.frameCount() > 0 && front.frameCount() > 0; }));
    EXPECT_NE(back.previewTexture()->pixels(), front.previewTexture()->pixels());
}

TEST(FfmpegCamera, AVideoFileLoopsAndItsPicturesArriveUpright) {
    testing_support::TempDir dir;
    // The clip has 4 pictures, so reaching 10 frames takes two full passes and half of a third:
    // one restart would not be enough.
    const std::string clip = makeClip(dir, "red", 4);
    FfmpegCamera camera(parseCameraSource(clip, CameraFacing::BACK), 0.4);
    camera.startPreview(nullptr);
    ASSERT_TRUE(runFramesUntil([&] { return camera.frameCount() >= 10; })) << "4 pictures, played in a loop";
    EXPECT_TRUE(camera.isLive());
    // The middle of the 32 x 24 picture is sampled, and red is accepted with some tolerance
    // because of the video's colour conversion.
    const auto c = camera.previewTexture()->getPixel32(16, 12);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 40);
    EXPECT_LT(c.b, 40);
}

TEST(FfmpegCamera, AStillImageStaysLiveAndKeepsItsOrientation) {
    testing_support::TempDir dir;
    // Bottom half blue, top half yellow, written by the app's own encoder: rows bottom-up.
    engine::Texture picture(40, 30);
    // The halves differ so that a picture decoded upside down is caught: rows 0 to 14 are blue and
    // rows 15 to 29 yellow, and the checks below read row 2 and row 27. PNG is lossless, so those
    // colours must match exactly.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel32(x, y, y < 15 ? engine::Color32{0, 0, 255, 255} : engine::Color32{255, 255, 0, 255});
    const std::string path = dir.file("still.png");
    ASSERT_TRUE(engine::saveImageFile(picture, path));

    FfmpegCamera camera(parseCameraSource(path, CameraFacing::BACK), 0.3);
    camera.startPreview(nullptr);
    ASSERT_TRUE(runFramesUntil([&] { return camera.frameCount() > 0; }));
    auto texture = camera.previewTexture();
    ASSERT_EQ(texture->width(), 40);
    ASSERT_EQ(texture->height(), 30);
    EXPECT_EQ(texture->getPixel32(5, 2), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(texture->getPixel32(5, 27), (engine::Color32{255, 255, 0, 255}));
    // A moving feed without a new picture for this long would count as stalled. A still image must
    // be exempt from that rule, or an AR session following it would drop out of tracking.
    runFramesFor(0.6);  // twice the stall time
    EXPECT_EQ(camera.frameCount(), 1) << "one picture, decoded once";
    EXPECT_TRUE(camera.isLive()) << "a still image is a feed that does not move, not a stalled one";
}

TEST(FfmpegCamera, APhotoIsACopyOfTheNewestFrame) {
    auto camera = testCamera(CameraFacing::FRONT);
    camera.startPreview(nullptr);
    ASSERT_TRUE(runFramesUntil([&] { return camera.frameCount() > 0; }));
    std::shared_ptr<engine::Texture> photo;
    // The photo is requested while the preview runs, yet its callback does not come from inside
    // the call. Callers have to keep running frames until it arrives.
    camera.capturePhoto([&](std::shared_ptr<engine::Texture> t) { photo = std::move(t); });
    EXPECT_EQ(photo, nullptr) << "photos arrive on a later drain";
    ASSERT_TRUE(runFramesUntil([&] { return photo != nullptr; }));
    // Different pointers show that the photo has its own texture. Sharing the preview's would let
    // the next frame change a photo already taken.
    EXPECT_NE(photo, camera.previewTexture()) << "the preview keeps changing; the photo must not";
    EXPECT_EQ(photo->width(), 64);
    EXPECT_EQ(photo->height(), 48);
    EXPECT_TRUE(camera.isPlaying());
}

TEST(FfmpegCamera, APhotoWithoutPreviewOpensTheCameraForTheShotOnly) {
    auto camera = testCamera(CameraFacing::FRONT);
    std::shared_ptr<engine::Texture> photo;
    // With no preview running, the request itself opens the camera, waits for a picture and closes
    // the camera again. The unchanged frame count at the end shows that nothing keeps decoding in
    // the background.
    camera.capturePhoto([&](std::shared_ptr<engine::Texture> t) { photo = std::move(t); });
    ASSERT_TRUE(runFramesUntil([&] { return photo != nullptr; }));
    EXPECT_EQ(photo->width(), 64);
    EXPECT_FALSE(camera.isPlaying());
    const long frames = camera.frameCount();
    runFramesFor(0.15);
    EXPECT_EQ(camera.frameCount(), frames) << "closed again after the shot";
}

TEST(FfmpegCamera, ASourceThatCannotBeOpenedIsOneLogLineAndNoFrames) {
    testing_support::TempDir dir;
    dir.write("not-a-video.mp4", "these bytes are no video at all");
    dir.write("empty.png", "");
    // A small file of a picture too big to decode: one grey picture of 42 million pixels.
    const std::string huge = dir.file("huge.png");
    // 7000 x 6000 is 42,000,000 pixels, just above the budget of 40,000,000. One flat grey
    // compresses very well, so the file's size on disk gives no hint of what decoding would cost.
    const std::string makeHuge =
        "ffmpeg -v quiet -y -f lavfi -i color=c=gray:size=7000x6000 -frames:v 1 -pix_fmt gray " + huge;
    ASSERT_EQ(std::system(makeHuge.c_str()), 0) << makeHuge;
    struct Case {
        std::string setting;
        std::string logged;
    };
    // Each case pairs a setting with text that its log line must contain, so a failure names the
    // source and, for the huge picture, the reason.
    const Case cases[] = {
        {dir.file("missing.mp4"), "cannot open file \"" + dir.file("missing.mp4") + "\""},
        {dir.file("not-a-video.mp4"), "cannot open file \"" + dir.file("not-a-video.mp4") + "\""},
        {dir.file("empty.png"), "cannot open file \"" + dir.file("empty.png") + "\""},
        {std::string(ORMALINE_TEST_DATA) + "/truncated.jpg", "truncated.jpg"},
        {"/dev/video-that-is-not-there", "cannot open device \"/dev/video-that-is-not-there\""},
        {huge, "cannot open file \"" + huge +
                   "\": the size of its pictures cannot be read within the budget of 40000000 pixels"},
    };
    for (const Case& c : cases) {
        // Each case attaches a new capture and removes it at the end, so the counts below start at
        // zero and belong to one source.
        auto capture = engine::CaptureLogSink::attach();
        FfmpegCamera camera(parseCameraSource(c.setting, CameraFacing::BACK), 0.3);
        // A failed open must leave the preview callback uncalled. FAIL() returns from the lambda
        // only, but still marks the test as failed.
        camera.startPreview([](std::shared_ptr<engine::Texture>) { FAIL() << "no preview expected"; });
        // The failure is found away from the calling code, so frames are run until its log line
        // shows, for at most 5 seconds.
        EXPECT_TRUE(runFramesUntil([&] { return capture->contains(c.logged); }, 5)) << c.setting;
        runFramesFor(0.1);
        EXPECT_EQ(capture->count("Back camera:"), 1u) << c.setting << ": one line, not one per frame or retry";
        // A photo asked for now is a new attempt at the source, which fails the same way.
        std::shared_ptr<engine::Texture> photo;
        // The new attempt may log its failure once more, which is why up to two lines are allowed
        // from here on. The photo callback stays uncalled, so a caller must not wait for it
        // without a limit.
        camera.capturePhoto([&](std::shared_ptr<engine::Texture> t) { photo = std::move(t); });
        runFramesFor(0.2);
        EXPECT_EQ(camera.frameCount(), 0) << c.setting;
        EXPECT_FALSE(camera.isLive()) << c.setting;
        EXPECT_EQ(photo, nullptr) << c.setting;
        EXPECT_LE(capture->count("Back camera:"), 2u) << c.setting;
        camera.stopPreview();
        engine::Log::removeSink(capture);
    }
}

// A FIFO would hold the camera's worker in open(2) until something writes to it, and quitting the
// app waits for that worker: it is refused, as is anything else that is no regular file.
TEST(FfmpegCamera, AFifoASocketOrAFolderIsRefusedWithOneLineAndTheCameraStillCloses) {
    testing_support::TempDir dir;
    const std::string fifo = dir.file("camera.fifo");
    // Nothing ever writes to this FIFO, so a plain open for reading would block for good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("camera.sock");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is an array of fixed size. The strict comparison leaves room for the terminating
    // zero that strcpy adds, and the test stops here if the temporary folder's path is too long.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket's entry in the file system, which is what the camera is pointed
    // at. Nothing has to connect to it.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The folder carries a video's extension to show that the type of the entry decides and not
    // its name.
    std::filesystem::create_directories(dir.file("folder.mp4"));
    struct Case {
        std::string setting;
        std::string logged;
    };
    // The first three settings are taken as files and the last, under /dev, as a device, so the
    // wording of the refusal differs: "not a regular file" against "not a camera device".
    const Case cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {socketPath, "it is a socket, not a regular file"},
        {dir.file("folder.mp4"), "it is a folder, not a regular file"},
        {"/dev/shm", "it is a folder, not a camera device"},
    };
    for (const Case& c : cases) {
        auto capture = engine::CaptureLogSink::attach();
        // The camera is held by a unique_ptr so that it can be moved into another thread and
        // destroyed there.
        auto camera = std::make_unique<FfmpegCamera>(parseCameraSource(c.setting, CameraFacing::BACK), 0.3);
        camera->startPreview([](std::shared_ptr<engine::Texture>) { FAIL() << "no preview expected"; });
        EXPECT_TRUE(runFramesUntil([&] { return capture->contains(c.logged); }, 5)) << c.setting;
        runFramesFor(0.2);
        EXPECT_EQ(camera->frameCount(), 0) << c.setting;
        EXPECT_EQ(capture->count("Back camera:"), 1u) << c.setting;
        // Closing the camera is what quitting does; it must come back, however long it is given.
        std::atomic<bool> closed{false};
        // The destructor runs on a thread of its own so that a hang can be noticed instead of
        // freezing the test. The thread is detached because joining a stuck one would hang as
        // well. Its reference to closed stays valid: the test goes on only after the flag is set,
        // and otherwise ends the process.
        std::thread([&closed, doomed = std::move(camera)]() mutable {
            doomed.reset();
            closed = true;
        }).detach();
        // The wait ends as soon as the flag is set; the 30 seconds are only the upper limit, wide
        // enough for a slow machine.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!closed && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!closed) {
            // The worker is stuck for good: no test after this one could run in this process.
            ADD_FAILURE() << c.setting << ": closing the camera did not return";
            // _Exit skips destructors and does not flush the standard streams, so the failure text
            // is flushed by hand first. A normal exit could wait for the stuck worker again.
            std::fflush(stdout);
            std::_Exit(1);
        }
        engine::Log::removeSink(capture);
    }
    ::close(listening);
}

TEST(FfmpegCamera, NoCameraConfiguredIsUnavailableAndSaysSo) {
    auto capture = engine::CaptureLogSink::attach();
    FfmpegCamera camera(parseCameraSource("none", CameraFacing::FRONT));
    EXPECT_FALSE(camera.isAvailable());
    // Preview and photo may both be requested from an unavailable camera. Neither delivers
    // anything, and the photo callback fails the test if it is ever called.
    camera.startPreview(nullptr);
    camera.capturePhoto([](std::shared_ptr<engine::Texture>) { FAIL(); });
    runFramesFor(0.05);
    EXPECT_EQ(camera.frameCount(), 0);
    // The log line names the facing, so it is clear which of the two cameras has no source.
    EXPECT_TRUE(capture->contains("Front camera: none configured"));
}
