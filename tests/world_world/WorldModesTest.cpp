// The world answering the HUD and the photo library: previews, saving while hidden, deleting,
// re-orienting one photo, repositioning all, gallery placement.
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "world_world/WorldFixture.h"

namespace {

// Hands back a newly made texture on each call, so a test can hold on to one and later tell by
// pointer comparison whether the preview shows that picture or another.
std::shared_ptr<engine::Texture> picture(int w = 64, int h = 48) {
    auto t = std::make_shared<engine::Texture>(w, h);
    t->fill({200, 100, 50, 255});
    return t;
}
}  // namespace

// One preview element serves the three cases in turn. Its distance and side come from the camera's
// pose: 0.75 ahead for a photo, 0.75 behind when the second argument is true, 1.5 ahead for a
// picture from the gallery.
TEST_F(WorldTest, PreviewsHangInFrontBehindForASelfieAndFurtherForAnImportFacingTheCamera) {
    startWorld();
    // The camera is turned and moved off the origin so that a preview placed along the world's
    // axes would fail. With this yaw forward is +X, so from (1, 1.5, 0) the expected places are
    // (1.75, 1.5, 0), (0.25, 1.5, 0) and (2.5, 1.5, 0).
    const glm::quat yaw = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    cameraAt({1, 1.5f, 0}, yaw);
    auto& camera = engine::SceneObject::find("Main Camera")->transform();
    auto* preview = world->capturePreviewElement();

    ConstantsEvent::dispatchCapturePreview(picture(), false);
    EXPECT_TRUE(preview->sceneObject().activeSelf());
    EXPECT_LT(glm::distance(preview->transform().position(), camera.position() + camera.forward() * 0.75f), 1e-4f);
    // Facing the camera: its +Z points at it.
    EXPECT_GT(
        glm::dot(preview->transform().forward(), glm::normalize(camera.position() - preview->transform().position())),
        0.999f);
    EXPECT_TRUE(world->flagPreviewingPhoto());

    ConstantsEvent::dispatchHideCapture(false);
    ConstantsEvent::dispatchCapturePreview(picture(), true);
    EXPECT_LT(glm::distance(preview->transform().position(), camera.position() - camera.forward() * 0.75f), 1e-4f);
    ConstantsEvent::dispatchHideCapture(false);
    EXPECT_FALSE(preview->sceneObject().activeSelf());

    // The picture is registered under its path before the pick is answered with that path, because
    // the load looks it up there.
    gallery->images["/pics/chelsea.png"] = picture(300, 200);
    gallery->pickAnswers.push_back("/pics/chelsea.png");
    ConstantsEvent::dispatchOpenExternal();
    // The picked picture arrives through the main-thread queue, so frames have to run before the
    // flag and the position can be checked.
    step(2);
    EXPECT_TRUE(world->flagFirstPlaceExternalPhoto());
    EXPECT_TRUE(log->contains("Path \"/pics/chelsea.png\""));
    // Attached to the camera while it is placed; 1.5 units out.
    EXPECT_LT(glm::distance(preview->transform().position(), camera.position() + camera.forward() * 1.5f), 1e-4f);
    EXPECT_EQ(preview->transform().parent(), &camera);
}

TEST_F(WorldTest, APictureThatCannotBeOpenedIsNotOfferedForPlacingAndSaysSo) {
    startWorld();
    auto* preview = world->capturePreviewElement();
    gallery->pickAnswers.push_back("/pics/truncated.jpg");  // the gallery answers it with the grey stand-in
    ConstantsEvent::dispatchOpenExternal();
    step(2);
    EXPECT_FALSE(world->flagFirstPlaceExternalPhoto());
    EXPECT_FALSE(preview->sceneObject().activeSelf());
    // Comparing the whole list also proves that the failed pick raised exactly one notice and that
    // starting the world raised none.
    EXPECT_EQ(notices, std::vector<std::string>{"Sprites/notifications/notification_pictureunreadable"});
    // The next pick that can be read is placed as usual.
    gallery->images["/pics/chelsea.png"] = picture(300, 200);
    gallery->pickAnswers.push_back("/pics/chelsea.png");
    ConstantsEvent::dispatchOpenExternal();
    step(2);
    // A failed pick must leave nothing behind that blocks the next one, so the same world goes on
    // to place a good picture.
    EXPECT_TRUE(world->flagFirstPlaceExternalPhoto());
    EXPECT_TRUE(preview->sceneObject().activeSelf());
}

// A huge picture takes seconds to decode: the world asks for it off the frame loop and places it
// when the gallery's answer comes through the main-thread queue, frames running in between.
TEST_F(WorldTest, APickedPictureIsReadOffTheFrameLoopAndPlacedWhenItArrives) {
    startWorld();
    auto* preview = world->capturePreviewElement();
    // Set before the import is dispatched, otherwise the load could finish before the test looks
    // at the state in between.
    gallery->holdLoads = true;  // the decode goes on until the test lets it end
    gallery->images["/pics/huge.png"] = picture(300, 200);
    gallery->pickAnswers.push_back("/pics/huge.png");
    ConstantsEvent::dispatchOpenExternal();
    const long before = engine::Time::frameCount();
    step(10);
    EXPECT_EQ(engine::Time::frameCount(), before + 10) << "the frame loop goes on";
    EXPECT_EQ(gallery->heldLoads(), 1u) << "asked for off the main thread";
    EXPECT_FALSE(world->flagFirstPlaceExternalPhoto()) << "nothing to place before the picture is read";
    EXPECT_FALSE(preview->sceneObject().activeSelf());

    gallery->releaseLoads();
    step(2);
    EXPECT_TRUE(world->flagFirstPlaceExternalPhoto());
    EXPECT_TRUE(preview->sceneObject().activeSelf());
    // The import becomes the selected element as soon as it is placed, although it has no record
    // in the library yet.
    EXPECT_EQ(world->selectedPhotoElement(), preview);
}

// While the picture is read the user goes on: to another mode, or taking a photo whose preview
// the import would replace. The picture that arrives then is not placed.
TEST_F(WorldTest, APickedPictureThatArrivesAfterTheUserMovedOnIsNotPlaced) {
    startWorld();
    auto* preview = world->capturePreviewElement();
    gallery->holdLoads = true;
    const auto import = picture(300, 200);
    gallery->images["/pics/huge.png"] = import;
    // Runs one import with the user's move in the middle: the pick is answered and its load held,
    // moveOn acts, and then the load is let go. The frames between the steps let each take effect
    // before the next, so the picture surely arrives after the move.
    auto pickThen = [&](const std::function<void()>& moveOn) {
        gallery->pickAnswers.push_back("/pics/huge.png");
        ConstantsEvent::dispatchOpenExternal();
        step(2);
        moveOn();
        step(2);
        gallery->releaseLoads();
        step(2);
        EXPECT_FALSE(world->flagFirstPlaceExternalPhoto());
        // Compares texture pointers: the preview may hold another picture or none, but not the
        // import.
        EXPECT_NE(preview->tex(), import);
    };
    pickThen([] { ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP); });
    EXPECT_FALSE(preview->sceneObject().activeSelf());
    EXPECT_EQ(log->count("Gallery: the picked picture arrived after the user moved on; not placed"), 1u);

    // Back to capture mode, so that in the second case the mode stays the same and the new photo's
    // preview alone is the reason to drop the import.
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    step(2);
    const auto photo = picture(90, 160);
    pickThen([&] { ConstantsEvent::dispatchCapturePreview(photo, false); });
    EXPECT_TRUE(preview->sceneObject().activeSelf());
    EXPECT_EQ(preview->tex(), photo) << "the photo just taken keeps its preview";
    // The log count runs over the whole test, so the second dropped picture brings it to two.
    EXPECT_EQ(log->count("Gallery: the picked picture arrived after the user moved on; not placed"), 2u);
}

// A pinch adds the relative change of the finger distance, (to - from) / from, to the current
// factor and then clamps the sum to 0.1 to 1.5. The factor carries over from one pinch to the
// next, so the order of the calls below matters.
TEST_F(WorldTest, APinchScalesTheImportWithinATenthAndOneAndAHalf) {
    startWorld();
    gallery->images["/p.png"] = picture();
    gallery->pickAnswers.push_back("/p.png");
    ConstantsEvent::dispatchOpenExternal();
    step(2);
    auto* preview = world->capturePreviewElement();
    // Down, move and up fall in separate frames, so the start and end distances are both seen. The
    // fingers stay symmetric about (540, 960), which changes their distance and leaves their
    // midpoint alone.
    auto pinch = [&](float from, float to) {
        step(1, DT, [&] {
            engine::Input::fingerDown(0, {540 - from / 2, 960});
            engine::Input::fingerDown(1, {540 + from / 2, 960});
        });
        step(1, DT, [&] {
            engine::Input::fingerMove(0, {540 - to / 2, 960});
            engine::Input::fingerMove(1, {540 + to / 2, 960});
        });
        step(1, DT, [&] {
            engine::Input::fingerUp(0, {540 - to / 2, 960});
            engine::Input::fingerUp(1, {540 + to / 2, 960});
        });
        step();
    };
    pinch(200, 300);
    EXPECT_NEAR(preview->scaleFactor(), 1.5f, 1e-5);  // 1 + 0.5
    pinch(400, 100);
    EXPECT_NEAR(preview->scaleFactor(), 0.75f, 1e-5);  // 1.5 - 0.75
    pinch(100, 1000);
    // 900 / 100 adds 9 to 0.75, and the sum of 9.75 is cut to the upper limit.
    EXPECT_NEAR(preview->scaleFactor(), 1.5f, 1e-5);
    pinch(1000, 10);
    // -990 / 1000 takes 0.99 from 1.5, which leaves 0.51, still inside the limits.
    EXPECT_NEAR(preview->scaleFactor(), 0.51f, 1e-4);
    pinch(1000, 10);
    // A further 0.99 off 0.51 would give -0.48, so the lower limit holds and the picture can
    // neither vanish nor flip.
    EXPECT_NEAR(preview->scaleFactor(), 0.1f, 1e-5);
    // Lifting the fingers after a pinch must not count as a tap that opens a photo.
    EXPECT_EQ(count(FLOW_EVENT::IMAGE_PREVIEW_OPEN), 0);
}

TEST_F(WorldTest, APhotoSavedWhileAllAreHiddenFadesAndStaysHiddenWithThem) {
    addRecord(A, {0, 0, 2});
    startWorld();
    ConstantsEvent::dispatchARVisible(false);
    addRecord(B, {1, 0, 2});
    // The record has to be in the library before this event. The world makes its element during
    // the dispatch, which is why it can be looked up below without a step.
    ConstantsEvent::dispatchCaptureSaved();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Sprites/notifications/notification_AR_captured_but_hidden");
    auto* b = world->photoElement(B);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->transform().position(), glm::vec3(1, 0, 2));
    step(50);
    EXPECT_EQ(b->transform().parent(), &world->elementManager()->transform());
    // Checks the hierarchy, not the element's own flag, because a photo under the element manager
    // is also hidden when its parent is.
    EXPECT_FALSE(b->sceneObject().activeInHierarchy());
    ConstantsEvent::dispatchARVisible(true);
    step(20);
    EXPECT_TRUE(b->sceneObject().activeInHierarchy());
    // Neither the change of parent nor the hiding and showing may shift the photo from its
    // recorded place.
    EXPECT_EQ(b->transform().position(), glm::vec3(1, 0, 2));
}

TEST_F(WorldTest, APhotoSavedWhileShownIsPinnedWithANotice) {
    startWorld();
    ConstantsEvent::dispatchCapturePreview(picture(), false);
    addRecord(A, {0, 0.2f, 1});
    ConstantsEvent::dispatchCaptureSaved();
    EXPECT_EQ(notices, std::vector<std::string>{"Sprites/notifications/notification_ARpinned"});
    EXPECT_FALSE(world->flagPreviewingPhoto());
    EXPECT_EQ(world->photoElement(A)->transform().parent(), &world->elementManager()->transform());
}

TEST_F(WorldTest, DeletingTheSelectedPhotoBringsTheOthersBack) {
    addRecord(A, {0, 0, 2});
    addRecord(B, {3, 0, 2});
    startWorld();
    // The camera looks along +Z from the origin, so the centre of the screen hits A at (0, 0, 2),
    // while B, three units to the side, is missed.
    tapCentre();
    step(20);
    // Makes sure that selecting A really hid B; otherwise the last check would pass without
    // anything having been brought back.
    ASSERT_FALSE(world->photoElement(B)->sceneObject().activeSelf());
    // Deletes through the library and dispatches nothing itself, so the world has to learn of it
    // from the library's own call.
    PlayerData::DeletePhoto(A);
    step(20);
    EXPECT_EQ(world->photoElement(A), nullptr);
    EXPECT_EQ(world->selectedPhotoElement(), nullptr);
    EXPECT_TRUE(world->photoElement(B)->sceneObject().activeSelf());
}

TEST_F(WorldTest, DeletingTheSelectedPhotoPutsTheCompassAwayAndTheMoveButtonBack) {
    addRecord(A, {0, 0, 2});
    // The start is spelled out here in place of startWorld(), because the two buttons must exist
    // before startGame() looks for them.
    world = std::make_unique<World>();
    ar->setState(services::ArSessionState::Tracking);
    step(5);
    // The HUD's two buttons, which the world finds as the game starts.
    auto* compass = engine::SceneObject::create("ButtonReorient")->addComponent<engine::Image>();
    auto* move = engine::SceneObject::create("ButtonReorientPosition")->addComponent<engine::Image>();
    world->startGame();
    step(65);
    tapCentre();
    step(5);
    ASSERT_EQ(world->selectedPhotoElement(), world->photoElement(A));
    ASSERT_TRUE(compass->sceneObject().activeSelf());
    ASSERT_FALSE(move->sceneObject().activeSelf());
    PlayerData::DeletePhoto(A);
    step(5);
    EXPECT_FALSE(compass->sceneObject().activeSelf()) << "no photo to re-aim";
    EXPECT_TRUE(move->sceneObject().activeSelf());
}

TEST_F(WorldTest, CancellingAReorientationPutsThePhotoBackCommittingStoresAndSavesAtOnce) {
    auto record = addRecord(A, {0, 0, 2});
    startWorld();
    tapCentre();
    // The same event starts and cancels the mode, and it works on the selected photo, hence the
    // tap before it.
    ConstantsEvent::dispatchReorient();
    EXPECT_TRUE(world->flagReorientActive());
    auto* element = world->photoElement(A);
    auto& camera = engine::SceneObject::find("Main Camera")->transform();
    EXPECT_EQ(element->transform().parent(), &camera);
    cameraAt({0.5f, 0, 0});  // the photo moves with the phone
    EXPECT_LT(glm::distance(element->transform().position(), glm::vec3(0.5f, 0, 2)), 1e-4f);

    ConstantsEvent::dispatchReorient();  // cancel
    EXPECT_FALSE(world->flagReorientActive());
    EXPECT_EQ(element->transform().parent(), &world->elementManager()->transform());
    EXPECT_EQ(element->transform().position(), glm::vec3(0, 0, 2));

    // Starts afresh with the camera at (0.5, 0, 0), so the photo hangs at (-0.5, 0, 2) from it.
    // Raising the camera by 0.25 carries the photo to (0, 0.25, 2), the place expected in the
    // record.
    ConstantsEvent::dispatchReorient();
    cameraAt({0.5f, 0.25f, 0});                      // a quarter up from where it was taken on
    tap(onScreen(element->transform().position()));  // tapping it again commits
    EXPECT_FALSE(world->flagReorientActive());
    EXPECT_LT(glm::distance(static_cast<glm::vec3>(record->position), glm::vec3(0, 0.25f, 2)), 1e-4f);
    // Saved at once: a fresh read of the store has the new place.
    PlayerData::photos.clear();
    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_NEAR(PlayerData::photos[0]->position.y, 0.25f, 1e-4);
}

TEST_F(WorldTest, ReorientationsAreStoredRelativeToTheElementManagerAndRestoredAsWorld) {
    auto record = addRecord(A, {0, 0, 2});
    startWorld();
    // All photos moved one unit right for this run, then one photo re-oriented in place.
    ConstantsEvent::dispatchReorientPosition();
    // The shift is the camera's movement since the mode began: from the origin to (1, 0, 0) moves
    // the element manager, and the photos under it, by one unit.
    cameraAt({1, 0, 0});
    tap({100, 1800});
    EXPECT_FALSE(world->flagReorientPositionActive());
    EXPECT_EQ(world->elementManager()->transform().position(), glm::vec3(1, 0, 0));
    cameraAt({0, 0, 0});
    auto* element = world->photoElement(A);
    // The photo now stands at (1, 0, 2), away from the centre of the view, so the tap aims at its
    // projected position.
    tap(onScreen(element->transform().position()));
    ASSERT_EQ(world->selectedPhotoElement(), element);
    ConstantsEvent::dispatchReorient();
    tap({100, 1800});  // empty space commits too
    // World (1, 0, 2) less the manager's (1, 0, 0) gives (0, 0, 2). Storing the world position
    // instead would add this run's shift to the photo for good.
    EXPECT_LT(glm::distance(static_cast<glm::vec3>(record->position), glm::vec3(0, 0, 2)), 1e-4f);  // relative
    EXPECT_LT(glm::distance(element->transform().position(), glm::vec3(1, 0, 2)), 1e-4f);           // world
}

TEST_F(WorldTest, RepositionIsKeptForTheRunOnlyAndPressingAgainPutsThePhotosBack) {
    auto record = addRecord(A, {0, 0, 2});
    startWorld();
    ConstantsEvent::dispatchReorientPosition();
    EXPECT_TRUE(world->flagReorientPositionActive());
    cameraAt({2, 0, 0});
    ConstantsEvent::dispatchReorientPosition();  // cancel
    EXPECT_EQ(world->elementManager()->transform().position(), glm::vec3(0, 0, 0));
    EXPECT_EQ(world->photoElement(A)->transform().position(), glm::vec3(0, 0, 2));

    // The camera returns to the origin first, since the next shift is measured from where it
    // stands when the mode starts.
    cameraAt({0, 0, 0});
    ConstantsEvent::dispatchReorientPosition();
    cameraAt({2, 0, 0});
    // With the camera at (2, 0, 0) the shifted photo at (2, 0, 2) is straight ahead, so this tap
    // lands right on it. That gives the check for an empty selection below its meaning.
    tapCentre();  // any tap keeps the new place
    EXPECT_FALSE(world->flagReorientPositionActive());
    EXPECT_EQ(world->photoElement(A)->transform().position(), glm::vec3(2, 0, 2));
    EXPECT_EQ(world->selectedPhotoElement(), nullptr);  // the tap did nothing else
    // The shift lives in the element manager alone; the record keeps its old place, so nothing of
    // it can reach the store.
    EXPECT_EQ(static_cast<glm::vec3>(record->position), glm::vec3(0, 0, 2));
}
