// The registry without a host: whatever nobody bound answers as a device without it, says so
// once in the log, and never reaches for a platform backend.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"
#include "services/camera/CameraDevice.h"
#include "services/device/Analytics.h"
#include "services/device/Browser.h"
#include "services/device/DiskSpace.h"
#include "services/device/Permissions.h"
#include "services/device/SocialSdk.h"
#include "services/device/Torch.h"
#include "services/device/fake/FakeTorch.h"
#include "services/gallery/Gallery.h"
#include "services/http/HttpClient.h"
#include "services/location/LocationService.h"
#include "services/map/StreetMapService.h"
#include "services/media/Microphone.h"
#include "services/media/Mp4Recorder.h"
#include "support/Frames.h"

using namespace services;
using testing_support::runFrame;

namespace {

// Takes the service's wording as the log spells it: "torch" counts the lines with "Services:
// nothing is bound for the torch".
size_t unboundLines(const engine::CaptureLogSink& log, const std::string& what) {
    return log.count("Services: nothing is bound for the " + what);
}

}  // namespace

TEST(UnboundServices, EachNamesItselfOnceInTheLog) {
    auto log = engine::CaptureLogSink::attach();
    // The second pass asks for everything again and must add no line, which is what the counts of
    // one below prove.
    for (int twice = 0; twice < 2; ++twice) {
        Services::location();
        Services::http();
        Services::map();
        Services::arSession();
        Services::camera(CameraFacing::BACK);
        // The two cameras are reported separately, so the front one still gets a line after the
        // back one had its own.
        Services::camera(CameraFacing::FRONT);
        Services::microphone();
        Services::recorder({});
        Services::gallery();
        Services::permissions();
        Services::torch();
        Services::diskSpace();
        Services::browser();
        Services::analytics();
        Services::social();
    }
    for (const char* what :
         {"location service", "HTTP client", "street map", "AR session", "back camera", "front camera", "microphone",
          "video recorder", "gallery", "permissions", "torch", "disk space", "browser", "analytics", "social SDK"})
        EXPECT_EQ(unboundLines(*log, what), 1u) << what;
    // Fifteen names, one line each: the total also shows that nothing else was logged on the way.
    EXPECT_EQ(log->lines().size(), 15u);
}

TEST(UnboundServices, ABoundServiceIsAnsweredWithoutALogLine) {
    auto log = engine::CaptureLogSink::attach();
    auto torch = std::make_shared<FakeTorch>();
    Services::bind<Torch>(torch);
    EXPECT_EQ(&Services::torch(), torch.get());
    EXPECT_TRUE(log->lines().empty());
}

// Keys are whatever a host chooses: keys four apart once landed in one slot, so binding one
// replaced the other without a word.
TEST(UnboundServices, EveryKeyKeepsItsOwnService) {
    // Holding the torches here keeps each one alive and its address unique, even if the registry
    // let go of it, so the pointer comparisons below can't match by accident.
    std::vector<std::shared_ptr<FakeTorch>> torches;
    // With a slot picked by the key modulo four, 0, 4 and 1000 would meet in slot 0, and 1 and 5
    // in slot 1. The negative key and the large one also rule out plain indexing into a small
    // table.
    for (int key : {0, 1, 4, 5, -3, 1000}) {
        torches.push_back(std::make_shared<FakeTorch>());
        Services::bind<Torch>(torches.back(), key);
    }
    size_t i = 0;
    for (int key : {0, 1, 4, 5, -3, 1000}) EXPECT_EQ(Services::bound<Torch>(key), torches[i++].get()) << key;
    // bound() answers null for a key nobody used, where torch() would give a neutral device.
    EXPECT_EQ(Services::bound<Torch>(2), nullptr);
    // The vector still owns the torches, so the nulls that follow come from the registry
    // forgetting them, not from the objects being gone.
    Services::shutdown();
    for (int key : {0, 1, 4, 5, -3, 1000}) EXPECT_EQ(Services::bound<Torch>(key), nullptr) << key;
}

TEST(UnboundServices, LocationIsSwitchedOffAndNeverFixes) {
    LocationService& location = Services::location();
    EXPECT_FALSE(location.isEnabledByUser());
    location.start();
    runFrame();
    // Only Running is ruled out; which other status is reported stays open.
    EXPECT_NE(location.status(), LocationStatus::Running);
    EXPECT_EQ(location.lastFix().latitude, 0);
}

TEST(UnboundServices, HttpRequestsFailAsNetworkErrorsAtALaterFrame) {
    std::optional<HttpResponse> answer;
    Services::http().send({"https://example.com/"}, [&](const HttpResponse& r) { answer = r; });
    // The callback must not run inside send(): the answer is still empty here and arrives with the
    // next frame.
    EXPECT_FALSE(answer);
    runFrame();
    // Stops the test if no answer came, because the lines below dereference the optional.
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isNetworkError);
    EXPECT_EQ(answer->statusCode, 0);
    EXPECT_TRUE(answer->text.empty());
}

TEST(UnboundServices, TheMapHasNoTiles) {
    // A maximum below 0 means that not even zoom level 0 is on offer.
    EXPECT_LT(Services::map().maxZoom(), 0);
    // The check inside the callback would pass unnoticed if the callback never ran, so this flag
    // proves that the requester does get its null image.
    bool answered = false;
    Services::map().requestTile({3, 1, 1}, [&](std::shared_ptr<engine::Texture> image) {
        answered = true;
        EXPECT_EQ(image, nullptr);
    });
    runFrame();
    EXPECT_TRUE(answered);
}

TEST(UnboundServices, ArIsNotSupportedAndThereAreNoCameras) {
    ArSession& session = Services::arSession();
    // Starting and updating are allowed without AR; they leave the state at NotSupported.
    session.start();
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::NotSupported);
    EXPECT_EQ(session.cameraImage(), nullptr);
    for (CameraFacing facing : {CameraFacing::BACK, CameraFacing::FRONT}) {
        CameraDevice& camera = Services::camera(facing);
        // Even a missing camera knows which side it was asked for.
        EXPECT_EQ(camera.facing(), facing);
        EXPECT_FALSE(camera.isAvailable());
        bool called = false;
        camera.startPreview([&](std::shared_ptr<engine::Texture>) { called = true; });
        camera.capturePhoto([&](std::shared_ptr<engine::Texture>) { called = true; });
        // Gives a callback put off to the next frame its chance to arrive before the flag is
        // checked. Unlike the HTTP and map requests, camera requests get no answer at all.
        runFrame();
        EXPECT_FALSE(called);
        EXPECT_FALSE(camera.isLive());
    }
}

TEST(UnboundServices, NothingIsHeardOrRecorded) {
    EXPECT_TRUE(Services::microphone().devices().empty());
    // start() needs a processor to hand over; what it would do with samples doesn't matter, as the
    // start is refused.
    struct Sink : SampleProcessor {
        void OnSampleBuffer(std::span<const float>, int, int, long long) override {}
    } sink;
    EXPECT_FALSE(Services::microphone().start("tone", 44100, 2, sink));

    bool finished = false;
    RecorderSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.onFinished = [&](const std::string&) { finished = true; };
    auto recorder = Services::recorder(settings);
    // The caller gets a recorder and a frame to draw into although nothing will be written, so
    // recording code can run its usual course. Both are asserted because they are needed before
    // finishWriting().
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder->acquireFrame(), nullptr);
    recorder->finishWriting();
    runFrame();
    EXPECT_FALSE(finished) << "a recording that could not be made has no finished file";
}

TEST(UnboundServices, TheGalleryAndPermissionsRefuse) {
    Gallery& gallery = Services::gallery();
    // A request for permission is answered at once with Denied, and both kinds of save below
    // return the same.
    EXPECT_EQ(gallery.requestPermission(true), GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveImageToGallery(engine::Texture(4, 4), "Ormaline", "OrmalinePhoto_{0}.jpg"),
              GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveVideoToGallery({1, 2, 3}, "Ormaline", "OrmalineVideo_{0}.mp4"), GalleryPermission::Denied);
    bool picked = false;
    // The flag is only checked at the end of the test, after a frame has run, so a late pick would
    // be noticed too.
    gallery.pickImage("Select an image", "image/*", -1, [&](const std::string&) { picked = true; });
    auto image = gallery.loadImageAtPath("/anything.png");
    ASSERT_NE(image, nullptr);
    // Loading gives a small image, two pixels wide, in place of null.
    EXPECT_EQ(image->width(), 2);

    Permissions& permissions = Services::permissions();
    EXPECT_FALSE(permissions.hasPermission("android.permission.RECORD_AUDIO"));
    // Three states are told apart: empty for not answered yet, false for refused, true for
    // granted.
    std::optional<bool> granted;
    permissions.requestPermission("android.permission.RECORD_AUDIO", [&](bool g) { granted = g; });
    EXPECT_FALSE(granted);
    runFrame();
    // An empty optional doesn't equal false, so this passes only if the refusal was really
    // delivered.
    EXPECT_EQ(granted, false);
    EXPECT_FALSE(picked);
}

TEST(UnboundServices, TheSmallDevicesAnswerNeutrally) {
    EXPECT_FALSE(Services::torch().isAvailable());
    Services::torch().on();
    EXPECT_TRUE(Services::torch().isOn()) << "the state is kept, as a torch-less phone keeps it";
    EXPECT_EQ(Services::diskSpace().freeMegabytes(), 0);
    EXPECT_FALSE(Services::browser().openUrl("https://ormaline.app/privacy-policy"));
    // There is no result to look at; the call only has to return.
    Services::analytics().logEvent("photo_taken");

    bool initialised = false;
    Services::social().init([&] { initialised = true; });
    EXPECT_FALSE(initialised);
    runFrame();
    EXPECT_TRUE(initialised) << "the completion comes all the same";
    // Completion and success are separate: callers have to ask isInitialized() after the callback.
    EXPECT_FALSE(Services::social().isInitialized());
}
