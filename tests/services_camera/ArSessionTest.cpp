// The AR session follows the back camera's feed; its components put the AR camera where the
// phone is and show the live picture behind the scene.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "services/Services.h"
#include "services/camera/ArCamera.h"
#include "services/camera/ArSessionComponent.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/camera/fake/FakeCameraDevice.h"
#include "services/camera/linux/CameraArSession.h"
#include "services/camera/linux/FfmpegCamera.h"
#include "support/WaitFor.h"
#include "support/Frames.h"

using namespace services;
using testing_support::runFrame;

// The session asks the callable for its camera instead of owning one, so the fake is declared
// first and outlives the session. The test walks None, Initializing, Tracking, back to
// Initializing on a stall, Tracking again and None after stop, with update() as the step that
// moves the state between start and stop.
TEST(CameraArSession, TracksWhileTheBackCameraDeliversAndDropsBackWhenItStops) {
    FakeCameraDevice camera;
    CameraArSession session([&] { return &camera; });
    EXPECT_EQ(session.state(), ArSessionState::None);
    EXPECT_EQ(session.cameraImage(), nullptr);

    session.start();
    EXPECT_EQ(session.state(), ArSessionState::Initializing);
    EXPECT_TRUE(camera.isPlaying());
    // An update without a delivered picture must not count as tracking: a camera that is playing
    // is not enough.
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::Initializing) << "no picture yet";

    // A pushed picture takes a frame to arrive, and the session notices it at its next update. The
    // order push, runFrame, update is therefore needed here and again after the stall.
    camera.pushFrame(8, 6, {10, 20, 30, 255});
    runFrame();
    EXPECT_EQ(session.state(), ArSessionState::Initializing) << "the state moves on in update only";
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::Tracking);
    // Both sides are pointers, so this checks that the session hands out the camera's own preview
    // texture and not a copy, which would miss later pictures.
    EXPECT_EQ(session.cameraImage(), camera.previewTexture());

    // A stall is a feed that went quiet, not a closed camera. The session falls back to
    // Initializing instead of None, so it can recover without another start().
    camera.stall();
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::Initializing);
    camera.pushFrame(8, 6, {10, 20, 30, 255});
    runFrame();
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::Tracking) << "tracks again once pictures come back";

    session.stop();
    EXPECT_EQ(session.state(), ArSessionState::None);
    EXPECT_FALSE(camera.isPlaying());
}

TEST(CameraArSession, WithoutABackCameraItIsNotSupported) {
    // The start count of 0 shows that the session checks availability before opening: an
    // unavailable device is never started, and the state says NotSupported instead of waiting in
    // Initializing.
    FakeCameraDevice camera(CameraFacing::BACK, /*available=*/false);
    CameraArSession session([&] { return &camera; });
    session.start();
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::NotSupported);
    EXPECT_EQ(camera.startCount, 0);
}

// NotSupported is final for a started session. Code that waits for tracking can rely on it to end
// the wait, because updates do not lead back to Initializing.
TEST(CameraArSession, ACameraThatGoesAwayForGoodEndsTheWaitForTracking) {
    FakeCameraDevice camera;
    CameraArSession session([&] { return &camera; });
    session.start();
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::Initializing);
    camera.available(false);  // the user refused the camera
    // This update has to do two things: report NotSupported and stop the camera that start() had
    // set playing.
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::NotSupported);
    EXPECT_FALSE(camera.isPlaying());
    // The camera coming back does not revive the session; the state stays as it was after another
    // update.
    camera.available(true);
    session.update();
    EXPECT_EQ(session.state(), ArSessionState::NotSupported);
}

// The pose is stored and returned unchanged, which is why exact equality is used for the floats.
// It needs neither start() nor a camera picture, so a host may set it before the session runs.
TEST(CameraArSession, ThePoseIsWhatTheHostLastSet) {
    FakeCameraDevice camera;
    CameraArSession session([&] { return &camera; });
    const ArPose pose{{1, 2, 3}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0))};
    session.cameraPose(pose);
    EXPECT_EQ(session.cameraPose().position, pose.position);
    EXPECT_EQ(session.cameraPose().rotation, pose.rotation);
}

TEST(ArComponents, TheSessionRunsWithItsObjectAndTheArCameraFollowsThePoseAndShowsThePicture) {
    auto camera = std::make_shared<FakeCameraDevice>();
    Services::bind<CameraDevice>(camera, static_cast<int>(CameraFacing::BACK));
    // The lambda looks the back camera up when the session asks for it, so the session uses
    // whatever camera is bound at that time. The camera is bound under its facing as the key, here
    // BACK.
    Services::bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    auto* sessionObject = engine::SceneObject::create("AR Session");
    sessionObject->addComponent<ArSessionComponent>();
    auto* mainCamera = engine::SceneObject::create("Main Camera");
    mainCamera->addComponent<ArCamera>();
    // The components start in this first frame: the session component starts the bound session,
    // and ArCamera adds a CameraBackground to its object. Before it, neither result can be
    // checked.
    runFrame();
    EXPECT_EQ(Services::arSession().state(), ArSessionState::Initializing);
    auto* background = mainCamera->getComponent<engine::CameraBackground>();
    ASSERT_NE(background, nullptr) << "the AR camera brings its camera background";

    const ArPose pose{{0.5f, 1.5f, -2}, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0))};
    Services::arSession().cameraPose(pose);
    camera->pushFrame(16, 12, {200, 100, 50, 255});
    // Two frames are run because the picture passes through several steps: the camera delivers it,
    // the session's update moves to Tracking, and the AR camera takes over the pose and the
    // texture.
    testing_support::runFrames(2);
    EXPECT_EQ(Services::arSession().state(), ArSessionState::Tracking);
    EXPECT_NEAR(glm::distance(mainCamera->transform().position(), pose.position), 0, 1e-5);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. A magnitude of 1 between unit quaternions means equal rotations.
    EXPECT_NEAR(glm::abs(glm::dot(mainCamera->transform().rotation(), pose.rotation)), 1, 1e-5);
    ASSERT_EQ(background->texture(), camera->previewTexture());

    // A full-screen pass of the background material copies the live picture.
    engine::RenderTarget target(16, 12, 0);
    // The target has the picture's own size, 16 x 12, so the blit scales nothing and a pixel can
    // be compared exactly with the pushed colour.
    engine::Graphics::blit(*background->material(), &target);
    engine::Texture copy(16, 12);
    // readPixels reads from the active target, so the target is made active first. It is reset to
    // nullptr afterwards because target is a local and must not stay active once it is gone.
    engine::RenderTarget::active(&target);
    ASSERT_TRUE(engine::Graphics::readPixels(copy, 0, 0, 16, 12));
    engine::RenderTarget::active(nullptr);
    EXPECT_EQ(copy.getPixel32(3, 3), (engine::Color32{200, 100, 50, 255}));

    // The frame after destroy() lets the removal take effect. The component then stops the
    // session, which in turn stops the camera.
    engine::SceneObject::destroy(sessionObject);
    runFrame();
    EXPECT_EQ(Services::arSession().state(), ArSessionState::None) << "the session ends with its object";
    EXPECT_FALSE(camera->isPlaying());
}

// A browser's AR session sees with the phone camera's own angle, and where the browser shows the
// camera behind the page the AR camera must not cover it with its background or its sky.
TEST(ArComponents, TheArCameraSeesAsTheSessionSaysAndGoesBackToItsOwnSettings) {
    auto session = std::make_shared<FakeArSession>();
    Services::bind<ArSession>(session);
    auto* mainCamera = engine::SceneObject::create("Main Camera");
    // The camera gets its own angle and clear flags before ArCamera is added. These are the values
    // that must come back at the end, so they differ from what the session asks for: 60 against 48
    // degrees, Skybox against SolidColor.
    auto* camera = mainCamera->addComponent<engine::Camera>();
    camera->fieldOfView(60);
    camera->clearFlags(engine::CameraClearFlags::Skybox);
    mainCamera->addComponent<ArCamera>();
    auto picture = std::make_shared<engine::Texture>(4, 4);
    session->setCameraImage(picture);
    runFrame();
    auto* background = mainCamera->getComponent<engine::CameraBackground>();
    ASSERT_EQ(background->texture(), picture);

    // Both settings are taken over in the next frame. Disabling the background stops its drawing
    // but keeps its texture, so a photo can still be composed from it.
    session->setFieldOfView(48);
    session->setCameraShownBehind(true);
    runFrame();
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 48);
    EXPECT_FALSE(background->enabled()) << "the system's own camera picture shows through";
    EXPECT_EQ(background->texture(), picture) << "a photo still copies the background's picture";
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor().a, 0) << "cleared to see through";

    // A field of view of 0 means that the session has no angle of its own, so the camera returns
    // to its 60 degrees instead of being set to 0.
    session->setFieldOfView(0);
    session->setCameraShownBehind(false);
    runFrame();
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 60);
    EXPECT_TRUE(background->enabled());
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::Skybox);
}

TEST(ArComponents, AHeadlessRunWithTheTestCameraTracksAndShowsTheFeed) {
    // This is the real FFmpeg camera on its generated test scene, so no device or file is needed.
    // The 64x48 in the setting is what the width check below refers to.
    Services::bind<CameraDevice>(std::make_shared<FfmpegCamera>(parseCameraSource("test:64x48", CameraFacing::BACK)),
                                 static_cast<int>(CameraFacing::BACK));
    Services::bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    auto* sessionObject = engine::SceneObject::create("AR Session");
    sessionObject->addComponent<ArSessionComponent>();
    auto* mainCamera = engine::SceneObject::create("Main Camera");
    mainCamera->addComponent<ArCamera>();
    // The feed arrives in its own time, so the test runs frames until the session tracks instead
    // of a fixed number. The extra frame after it lets the AR camera pick up the picture.
    ASSERT_TRUE(testing_support::runFramesUntil([] { return Services::arSession().isTracking(); }));
    runFrame();
    auto* background = mainCamera->getComponent<engine::CameraBackground>();
    ASSERT_NE(background->texture(), nullptr);
    EXPECT_EQ(background->texture()->width(), 64);
    EXPECT_EQ(background->texture(), Services::camera(CameraFacing::BACK).previewTexture());
    // The services are bound for the whole process and not held by this test, so the running
    // camera is ended here explicitly.
    Services::shutdown();
}

TEST(ArComponents, OnTheGpuTheBackgroundBlitCopiesTheLivePictureUpright) {
    // The context is kept in a local for the whole test and is declared first, so it is destroyed
    // after the render target and the textures declared below it.
    auto gpu = engine::GpuContext::createHeadless(32, 24);
    if (!gpu) GTEST_SKIP() << "no GPU context on this machine";
    auto camera = std::make_shared<FakeCameraDevice>();
    Services::bind<CameraDevice>(camera, static_cast<int>(CameraFacing::BACK));
    Services::bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    engine::SceneObject::create("AR Session")->addComponent<ArSessionComponent>();
    auto* mainCamera = engine::SceneObject::create("Main Camera");
    mainCamera->addComponent<ArCamera>();
    engine::Texture picture(32, 24);
    // Rows 0 to 11 are blue and rows 12 to 23 yellow. The halves differ so that a vertical flip on
    // the GPU path shows: row 3 would then read yellow and row 20 blue.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel32(x, y, y < 12 ? engine::Color32{0, 0, 255, 255} : engine::Color32{255, 255, 0, 255});
    runFrame();  // the session starts and opens the camera
    camera->pushFrame(picture);
    testing_support::runFrames(2);
    ASSERT_EQ(Services::arSession().state(), ArSessionState::Tracking);
    auto* background = mainCamera->getComponent<engine::CameraBackground>();
    engine::RenderTarget target(32, 24, 0);
    engine::Graphics::blit(*background->material(), &target);
    engine::Texture copy(32, 24);
    engine::RenderTarget::active(&target);
    ASSERT_TRUE(engine::Graphics::readPixels(copy, 0, 0, 32, 24));
    engine::RenderTarget::active(nullptr);
    EXPECT_EQ(copy.getPixel32(16, 3), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(copy.getPixel32(16, 20), (engine::Color32{255, 255, 0, 255}));
    // The services, and with them the camera and its texture, are shut down while the GPU context
    // still exists.
    Services::shutdown();
}
