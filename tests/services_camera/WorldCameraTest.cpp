// The rendered place as the back camera: its picture is where the AR session says the phone is,
// turned and moved with it, drawn with the AR view's field of view and shape.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/GpuContext.h"
#include "engine/storage/DataFolders.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/camera/world/WorldCamera.h"
#include "support/Frames.h"

using namespace services;

namespace {

// Odd sides, so the middle pixel's centre is the view's axis.
constexpr int SIDE = 257, MIDDLE = SIDE / 2;
constexpr float FIELD_OF_VIEW = 90;

ArPose turnedBy(float yawDegrees, glm::vec3 position = glm::vec3(0)) {
    ArPose pose;
    pose.position = position;
    pose.rotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return pose;
}

class WorldCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolders::shipped(ORMALINE_SOURCE_DIR "/resources");
        gpu = engine::GpuContext::createHeadless(SIDE, SIDE);
        ASSERT_TRUE(gpu);
        // The AR view, as the AR scene's main camera: it shows the feed as its background.
        auto* o = engine::SceneObject::create("Main Camera");
        view = o->addComponent<engine::Camera>();
        view->fieldOfView(FIELD_OF_VIEW);
        background = o->addComponent<engine::CameraBackground>();
    }

    // The picture the camera shows now, read back.
    std::shared_ptr<engine::Texture> still(WorldCamera& camera) {
        std::shared_ptr<engine::Texture> photo;
        camera.capturePhoto([&photo](std::shared_ptr<engine::Texture> t) { photo = std::move(t); });
        engine::MainThread::drain();
        return photo;
    }

    // Shows the feed in the view, as the AR camera does once the first picture is there.
    void show(WorldCamera& camera) {
        ASSERT_TRUE(camera.renderNow());
        background->texture(camera.previewTexture());
    }

    std::unique_ptr<engine::GpuContext> gpu;
    engine::Camera* view = nullptr;
    engine::CameraBackground* background = nullptr;
};

float difference(glm::vec4 a, glm::vec4 b) {
    const glm::vec4 d = glm::abs(a - b);
    return (d.r + d.g + d.b) / 3;
}

}  // namespace

// Turning the phone by the angle at which a column was seen brings that column to the middle: a
// point seen at (column, row) before the turn is seen on the middle column afterwards, at the row
// its height over the new distance gives (y × cos of the turn, in view units).
TEST_F(WorldCameraTest, TurningThePhoneBringsWhatWasAtTheSideToTheMiddle) {
    ArPose pose = turnedBy(0);
    WorldCamera camera([&pose] { return pose; });
    show(camera);
    const auto before = still(camera);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->width(), SIDE);

    const float tanHalf = std::tan(glm::radians(FIELD_OF_VIEW / 2));
    for (int column : {SIDE - 1, SIDE - 40, 30}) {
        const float x = ((column + 0.5f) / SIDE * 2 - 1) * tanHalf;  // the column's direction, per unit ahead
        const float turn = std::atan(x);
        pose = turnedBy(glm::degrees(turn));
        const auto after = still(camera);
        ASSERT_TRUE(after);
        float turned = 0, unturned = 0;
        int rows = 0;
        for (int row = 8; row < SIDE - 8; row += 2) {
            const float y = ((row + 0.5f) / SIDE * 2 - 1) * std::cos(turn);
            const int seenAt = static_cast<int>(std::lround((y + 1) / 2 * SIDE - 0.5f));
            const glm::vec4 was = before->getPixel(column, row);
            turned += difference(was, after->getPixel(MIDDLE, seenAt));
            unturned += difference(was, before->getPixel(MIDDLE, seenAt));
            ++rows;
        }
        // Texture filtering differs a little between the two views; a wrong turn differs a lot.
        EXPECT_LT(turned / rows, 0.03f) << "column " << column;
        EXPECT_GT(unturned / rows, 3 * (turned / rows) + 0.02f) << "column " << column << ": the place has structure";
    }
}

// The feed draws the session's pose of the same frame: after each frame with a new pose its
// picture is the one drawn from that pose, and walking changes what is near more than what is far.
TEST_F(WorldCameraTest, TheFeedFollowsTheSessionsPoseEveryFrame) {
    FakeArSession session;
    WorldCamera camera([&session] { return session.cameraPose(); });
    ArPose reference;
    WorldCamera fixed([&reference] { return reference; });
    // No view shows either camera here, so both draw the screen's shape with the same view.
    camera.startPreview(nullptr);
    testing_support::runFrame();
    ASSERT_TRUE(camera.isLive());

    std::shared_ptr<engine::Texture> previous;
    for (const ArPose& pose : {turnedBy(0), turnedBy(90), turnedBy(90, {2, 0, 0}), turnedBy(-35, {0.5f, 0.2f, 3})}) {
        session.cameraPose(pose);
        testing_support::runFrame();
        EXPECT_EQ(camera.lastViewpoint().position, pose.position);
        EXPECT_EQ(camera.lastViewpoint().rotation, pose.rotation);
        const auto shown = still(camera);
        reference = pose;
        ASSERT_TRUE(fixed.renderNow());
        const auto expected = still(fixed);
        ASSERT_TRUE(shown && expected);
        float same = 0, changed = 0;
        for (int y = 0; y < SIDE; y += 8)
            for (int x = 0; x < SIDE; x += 8) {
                same = std::max(same, difference(shown->getPixel(x, y), expected->getPixel(x, y)));
                if (previous) changed += difference(shown->getPixel(x, y), previous->getPixel(x, y));
            }
        EXPECT_LT(same, 0.01f) << "the picture is drawn from the pose the session has now";
        if (previous) {
            EXPECT_GT(changed, 10.0f) << "a new pose is a new picture";
        }
        previous = shown;
    }
    EXPECT_GE(camera.frameCount(), 5);
}

// The picture has the shape of the view that shows it, so turning the phone sideways turns it too.
TEST_F(WorldCameraTest, ThePictureTakesTheShapeOfTheViewShowingIt) {
    WorldCamera camera([] { return ArPose{}; }, 64);
    show(camera);
    EXPECT_EQ(camera.previewTexture()->width(), 64) << "a square view, at most 64 pixels a side";
    EXPECT_EQ(camera.previewTexture()->height(), 64);
    auto target = std::make_shared<engine::RenderTarget>(300, 150);
    view->targetTexture(target);
    ASSERT_TRUE(camera.renderNow());
    EXPECT_EQ(camera.previewTexture()->width(), 64);
    EXPECT_EQ(camera.previewTexture()->height(), 32);
}

// Without a GPU there is nothing to draw with: the camera says so once and never goes live.
TEST(WorldCameraWithoutGpu, NeverGoesLiveAndSaysWhy) {
    auto log = engine::CaptureLogSink::attach();
    WorldCamera camera([] { return ArPose{}; });
    camera.startPreview(nullptr);
    testing_support::runFrames(3);
    EXPECT_FALSE(camera.isLive());
    EXPECT_EQ(camera.previewTexture(), nullptr);
    EXPECT_EQ(log->count("World camera: no GPU context, so the place is not drawn"), 1);
}
