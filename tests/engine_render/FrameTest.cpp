// The renderer inside the frame loop: read-back at the end of the frame, screen size changes.
#include <gmock/gmock.h>

#include "RenderFixture.h"
#include "engine/core/Component.h"
#include "engine/input/Screen.h"

namespace render_test {
namespace {

// The routine waits until the frame is drawn and then copies the screen into a texture this
// component owns, so the test can look at it after the frame.
class FrameGrabber : public Component {
public:
    std::unique_ptr<Texture> grabbed;
    FrameRoutine grab() {
        co_await endOfFrame();
        grabbed = std::make_unique<Texture>(Screen::width(), Screen::height());
        // A null target selects the screen; readPixels would otherwise read whichever target was
        // active last.
        RenderTarget::active(nullptr);
        Graphics::readPixels(*grabbed, 0, 0, Screen::width(), Screen::height());
    }
};

TEST_F(HeadlessRender, EndOfFrameRoutineReadsTheFinishedFrame) {
    Camera* camera = makeCamera("Main Camera", {0, 0, 0}, {1, 0, 0, 1})->getComponent<Camera>();
    testing_support::runFrame();
    // The first frame was red, so green in the grabbed picture shows that the routine read the
    // frame it waited for and not the one before.
    camera->backgroundColor({0, 1, 0, 1});
    auto* grabber = SceneObject::create("grabber")->addComponent<FrameGrabber>();
    grabber->startRoutine(grabber->grab());
    testing_support::runFrame();
    ASSERT_TRUE(grabber->grabbed);
    EXPECT_THAT(grabber->grabbed->getPixel32(3, 3), NearColor(rgba(0, 255, 0), 0));
}

TEST_F(HeadlessRender, ScreenFollowsTheScreenSize) {
    makeCamera("Main Camera", {0, 0, 0}, {0, 0, 1, 1});
    testing_support::runFrame();
    Screen::size(H, W);  // turned to landscape
    testing_support::runFrame();
    EXPECT_EQ(gpu->screenWidth(), H);
    EXPECT_EQ(gpu->screenHeight(), W);
    auto frame = readScreen();
    EXPECT_EQ(frame->width(), H);
    // The far corner of the new size, so the camera has to fill the whole turned screen.
    EXPECT_THAT(frame->getPixel32(H - 1, W - 1), NearColor(rgba(0, 0, 255), 0));
    EXPECT_NEAR(Camera::main()->aspect(), static_cast<float>(H) / W, 1e-6f);
}

}  // namespace
}  // namespace render_test
