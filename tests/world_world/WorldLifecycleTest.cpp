// Loading, the intro, selecting and opening photos, and the camera mode.
#include <chrono>
#include <thread>

#include "engine/render/ImageCodec.h"
#include "engine/render/MeshRenderer.h"
#include "world_world/WorldFixture.h"

TEST_F(WorldTest, LoadingWaitsForTrackingHoweverLongTheSceneHasBeenLoaded) {
    world = std::make_unique<World>();
    // At 1/60 s a frame this is ten seconds of game time, so a time limit shorter than that would
    // show up as an early event.
    step(600);
    EXPECT_NE(engine::SceneObject::find("Main Camera"), nullptr);  // the AR scene is there
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 0);
    ar->setState(services::ArSessionState::Tracking);
    step();
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1);
    // The session is still tracking during these frames, so an event sent on each ready frame, not
    // once, would raise the count.
    step(10);
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1);
    ASSERT_NE(world->capturePreviewElement(), nullptr);
    EXPECT_EQ(world->capturePreviewElement()->sceneObject().name(), "CapturePreview");
    EXPECT_FALSE(world->capturePreviewElement()->sceneObject().activeSelf());
    EXPECT_NE(world->elementManager(), nullptr);
    EXPECT_NE(world->userPosition(), nullptr);
}

// NotSupported ends the wait just as Tracking does. Without that, a device that cannot track would
// stay on the loading step.
TEST_F(WorldTest, ASessionThatCanNeverTrackDoesNotHoldTheLoadingForGood) {
    world = std::make_unique<World>();
    step(60);
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 0);
    ar->setState(services::ArSessionState::NotSupported);  // no camera, or one the user refused
    step();
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1);
}

TEST_F(WorldTest, LoadingAlsoWaitsForTheStartUpSettings) {
    // SetUp turns this flag on, so it is turned off before the world exists. Tracking is then
    // given for 30 frames, which leaves the flag as the only thing loading waits for.
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, false);
    world = std::make_unique<World>();
    ar->setState(services::ArSessionState::Tracking);
    step(30);
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 0);
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
    step();
    EXPECT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1);
}

TEST_F(WorldTest, StartingRestoresNearbyPhotosAtTheirStoredPosesAndIgnoresTapsForOneSecond) {
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    addRecord(A, {0, 0, 2}, turned);
    world = std::make_unique<World>();
    ar->setState(services::ArSessionState::Tracking);
    step(5);
    QZ::Cloud::set(CLOUD::BOOL_FIRST_PLAY, true);
    world->startGame();
    // No frame runs between startGame() and these checks, so the flag is cleared and the photo
    // elements are made inside the call itself.
    EXPECT_FALSE(QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY));
    ASSERT_EQ(world->photoElementCount(), 1u);
    auto* element = world->photoElement(A);
    EXPECT_EQ(element->transform().position(), glm::vec3(0, 0, 2));
    // The stored rotation is undone from the shown one, and what remains is measured as an angle
    // in radians: zero when they match, with a little room for float rounding.
    EXPECT_LT(glm::angle(element->transform().rotation() * glm::inverse(turned)), 1e-3f);
    EXPECT_EQ(element->transform().parent(), &world->elementManager()->transform());

    tapCentre();
    // The tap takes two frames, so 42 have passed here, or 0.7 s, and the tap must have been
    // ignored. The 30 more below make 72, or 1.2 s, which is past the intro.
    step(40);
    EXPECT_EQ(world->selectedPhotoElement(), nullptr);  // still in the intro
    step(30);
    tapCentre();
    EXPECT_EQ(world->selectedPhotoElement(), element);
}

// Restoring does not wait for the pictures: the frames hang at their size at once, each picture
// comes in on a later frame, into the marked copy when the photo is being re-oriented by then.
TEST_F(WorldTest, RestoredFramesHangAtOnceAndTheirPicturesComeInOnLaterFrames) {
    engine::Texture landscape(60, 40), portrait(30, 60);
    landscape.fill({200, 10, 10, 255});
    portrait.fill({10, 200, 10, 255});
    // The picture is found by its record's uid plus ".png" in the data folder, so both files have
    // to be written before startGame().
    ASSERT_TRUE(engine::saveImageFile(landscape, engine::DataFolders::join(data.path(), A + ".png")));
    ASSERT_TRUE(engine::saveImageFile(portrait, engine::DataFolders::join(data.path(), B + ".png")));
    addRecord(A, {0, 0, 2});
    addRecord(B, {1, 0, 2});
    world = std::make_unique<World>();
    ar->setState(services::ArSessionState::Tracking);
    step(5);
    world->startGame();
    ASSERT_EQ(world->photoElementCount(), 2u);
    PhotoElement* wide = world->photoElement(A);
    PhotoElement* tall = world->photoElement(B);
    if (!wide->pictureLoaded()) {
        EXPECT_NEAR(wide->baseScale().y / wide->baseScale().x, 40.0f / 60.0f, 0.02f) << "the stand-in has its shape";
        EXPECT_LE(wide->tex()->width(), 32);
    }
    // Marked before its picture is awaited, so that a picture arriving later has to reach the
    // marked copy too.
    tall->setOutline(true);

    // The sleep gives loading that goes on outside the frames some real time. The limit of 600
    // turns, at least 1.2 s, makes a picture that does not arrive fail the assert below and not
    // hang the test.
    for (int frames = 0; !(wide->pictureLoaded() && tall->pictureLoaded()) && frames < 600; ++frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        step();
    }
    ASSERT_TRUE(wide->pictureLoaded() && tall->pictureLoaded());
    EXPECT_EQ(wide->tex()->width(), 60);
    EXPECT_FLOAT_EQ(wide->baseScale().y / wide->baseScale().x, 40.0f / 60.0f);
    EXPECT_FLOAT_EQ(tall->baseScale().x / tall->baseScale().y, 30.0f / 60.0f);
    // Reads the texture on the front face's material, which is what gets drawn, as distinct from
    // what the element merely holds.
    auto shown = [](PhotoElement* e) {
        return e->sceneObject().findPath("FrontFace")->getComponent<engine::MeshRenderer>()->material()->mainTexture();
    };
    EXPECT_EQ(shown(wide), wide->tex());
    EXPECT_EQ(shown(tall), tall->altTexture()) << "the photo being re-oriented shows its marked copy";
    EXPECT_EQ(tall->altTexture()->width(), 30);
}

// A hangs in the middle of the view and B three units to the side, so a centre tap can hit only A.
TEST_F(WorldTest, FirstTapSelectsAndHidesTheOthersSecondOpensEmptySpaceDeselects) {
    addRecord(A, {0, 0, 2});
    addRecord(B, {3, 0, 2});
    startWorld();
    auto* a = world->photoElement(A);
    auto* b = world->photoElement(B);
    tapCentre();
    EXPECT_EQ(world->selectedPhotoElement(), a);
    EXPECT_TRUE(a->sceneObject().findPath("Outline")->activeSelf());
    step(20);
    EXPECT_FALSE(b->sceneObject().activeSelf());  // shrunk away and switched off

    tapCentre();
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), A);

    tap({100, 1800});  // nothing there
    EXPECT_EQ(world->selectedPhotoElement(), nullptr);
    EXPECT_FALSE(a->sceneObject().findPath("Outline")->activeSelf());
    step(20);
    EXPECT_TRUE(b->sceneObject().activeSelf());
}

TEST_F(WorldTest, CameraModeIgnoresTapsOnPhotos) {
    addRecord(A, {0, 0, 2});
    startWorld();
    // Outside this mode the first tap would select the photo and the second open it, so two taps
    // are made and both outcomes are ruled out.
    ConstantsEvent::dispatchChangeMode(HUD_STATE::VIEW);
    tapCentre();
    tapCentre();
    EXPECT_EQ(world->selectedPhotoElement(), nullptr);
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 0);
}

TEST_F(WorldTest, DisposingLeavesTheARSceneAndTheBus) {
    addRecord(A, {0, 0, 2});
    startWorld();
    world->dispose();
    // The world is still held, so this frame also calls update() on it after disposal, which it
    // has to withstand. The scene is checked only once the frame has run.
    step();
    EXPECT_EQ(engine::SceneObject::find("Main Camera"), nullptr);
    EXPECT_EQ(world->state(), WORLD_STATE::EXIT);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);  // nobody listens any more
    // CAPTURE is the mode from before disposal. A handler still subscribed would have changed it
    // to MAP.
    EXPECT_EQ(world->gameState(), HUD_STATE::CAPTURE);
    // Emptying the pointer here keeps TearDown from disposing the world a second time.
    world.reset();
}
