// Touches on buttons: a click when a touch begins and ends on the same interactable button,
// resolved through onClick or the click handlers above it; and the pointer-over-UI test.
#include <gtest/gtest.h>

#include "UiBuilders.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickHandler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/WidgetGroup.h"
#include "support/Frames.h"

using namespace engine;
using testing_support::runFrame;

namespace {

// Sends touches through Input and FrameLoop one frame at a time and checks which button operations
// come out the other end. The fixture builds a screen-sized rectangle that carries this recording
// handler and puts two image buttons under it, so a click with no onClick of its own climbs from
// the button to the handler. Input goes in between beginFrame and the tick that acts on it, and
// the recorded list is read afterwards. The pointer-over-UI test is different: it asks right after
// the finger events, with no tick.
class OperationLog : public Component, public ClickHandler {
public:
    std::vector<std::string> operations;
    std::vector<std::string> known;
    bool handleClick(const std::string& operation, Button& button) override {
        // Returning false tells the caller to go on to the next handler above, so an unknown
        // operation must leave no entry here.
        if (std::find(known.begin(), known.end(), operation) == known.end()) return false;
        operations.push_back(operation + "@" + button.sceneObject().name());
        return true;
    }
};

class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // At 1080 x 1920 the canvas has scale 1, so the positions given to the buttons are also
        // the pixels that the touches aim at.
        Screen::size(1080, 1920);
        canvas = ui_test::makeCanvas();
        screen = ui_test::makeRect(canvas, "screen", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
        handler = screen->sceneObject().addComponent<OperationLog>();
        handler->known = {"onCapture", "onMap"};
        capture = makeButton("capture", {540, 300}, "onCapture");
        map = makeButton("map", {200, 300}, "onMap");
        // One frame runs before the first touch, so that the new objects have been through the
        // loop.
        runFrame();
    }

    Button* makeButton(const std::string& name, glm::vec2 at, const std::string& operation) {
        // Both anchors are the bottom-left corner and the pivot is the middle, so `at` is the
        // button's centre in pixels. The capture button covers x 460 to 620 and y 220 to 380; the
        // map button covers x 120 to 280, so the two do not overlap.
        UiRect* r = ui_test::makeRect(&screen->sceneObject(), name, {{0, 0}, {0, 0}, at, {160, 160}, {0.5f, 0.5f}});
        r->sceneObject().addComponent<Image>();
        auto* b = r->sceneObject().addComponent<Button>();
        b->operation = operation;
        return b;
    }

    // A touch that goes down at `from` in one frame and up at `to` a few frames later.
    void tap(glm::vec2 from, glm::vec2 to, int finger = 0) {
        Input::beginFrame(1.0f / 60);
        Input::fingerDown(finger, from);
        // Down, move and up get a tick each, so a button switched off or covered beforehand is
        // tested against a press that lasts over several frames.
        FrameLoop::tick(1.0f / 60);
        Input::beginFrame(1.0f / 60);
        Input::fingerMove(finger, to);
        FrameLoop::tick(1.0f / 60);
        Input::beginFrame(1.0f / 60);
        Input::fingerUp(finger, to);
        FrameLoop::tick(1.0f / 60);
        runFrame();
    }

    Canvas* canvas = nullptr;
    UiRect* screen = nullptr;
    OperationLog* handler = nullptr;
    Button* capture = nullptr;
    Button* map = nullptr;
};

}  // namespace

TEST_F(EventSystemTest, ATouchThatBeginsAndEndsOnAButtonClicksIt) {
    // The release is 20 pixels off on both axes, still inside the button, whose edges are at 620
    // and 380.
    tap({540, 300}, {560, 320});
    EXPECT_EQ(handler->operations, (std::vector<std::string>{"onCapture@capture"}));

    tap({540, 300}, {200, 300});  // slid off onto another button
    tap({200, 300}, {900, 900});  // slid off into empty space
    // The count is still the one click from the first tap; neither slide added an entry for the
    // start button or for the end button.
    EXPECT_EQ(handler->operations.size(), 1u);

    // Down and up within a single frame is a tap too.
    Input::beginFrame(1.0f / 60);
    Input::fingerDown(3, {200, 300});
    Input::fingerUp(3, {200, 300});
    FrameLoop::tick(1.0f / 60);
    EXPECT_EQ(handler->operations.back(), "onMap@map");
}

TEST_F(EventSystemTest, OnlyInteractableButtonsClick) {
    capture->interactable(false);
    tap({540, 300}, {540, 300});
    EXPECT_TRUE(handler->operations.empty());

    capture->interactable(true);
    auto* group = screen->sceneObject().addComponent<WidgetGroup>();
    // The capture button itself is interactable again here, so what stops the click is the group
    // on its ancestor.
    group->interactable(false);
    tap({540, 300}, {540, 300});
    EXPECT_TRUE(handler->operations.empty());

    // Turned off between the touch's start and end.
    group->interactable(true);
    Input::beginFrame(1.0f / 60);
    Input::fingerDown(0, {540, 300});
    FrameLoop::tick(1.0f / 60);
    // The press has already been taken by the tick above, and the group is on again, so the
    // button's own flag at release time decides.
    capture->interactable(false);
    Input::beginFrame(1.0f / 60);
    Input::fingerUp(0, {540, 300});
    FrameLoop::tick(1.0f / 60);
    EXPECT_TRUE(handler->operations.empty());
}

TEST_F(EventSystemTest, APanelInFrontOfAButtonTakesTheTouch) {
    UiRect* panel =
        ui_test::makeRect(&screen->sceneObject(), "popup", {{0, 0}, {1, 0}, {0, 300}, {0, 400}, {0.5f, 0.5f}});
    // The panel is 400 high around y 300, so it spans 100 to 500 and covers the button. It is made
    // after the buttons and so lies in front, and being half transparent does not let the touch
    // through.
    panel->sceneObject().addComponent<Image>()->color({0, 0, 0, 0.5f});
    tap({540, 300}, {540, 300});
    EXPECT_TRUE(handler->operations.empty());
    panel->sceneObject().setActive(false);
    tap({540, 300}, {540, 300});
    EXPECT_EQ(handler->operations.size(), 1u);
}

TEST_F(EventSystemTest, OnClickComesFirstThenTheNearestHandlerThatKnowsTheOperation) {
    int direct = 0;
    // The screen's handler knows "onCapture" too, so its empty list shows that a click taken by
    // onClick goes no further.
    capture->onClick = [&] { ++direct; };
    tap({540, 300}, {540, 300});
    EXPECT_EQ(direct, 1);
    EXPECT_TRUE(handler->operations.empty());

    // A handler nearer the button that does not know "onMap" passes it on to the screen's.
    auto* nearer = map->sceneObject().addComponent<OperationLog>();
    nearer->known = {"onCapture"};
    tap({200, 300}, {200, 300});
    EXPECT_TRUE(nearer->operations.empty());
    EXPECT_EQ(handler->operations, (std::vector<std::string>{"onMap@map"}));

    // The sink has to be attached before the tap, or the message would be gone by the time it is
    // looked for.
    auto log = CaptureLogSink::attach();
    map->operation = "onNothing";
    tap({200, 300}, {200, 300});
    EXPECT_TRUE(log->contains("onNothing")) << "an operation nobody knows is logged";
}

TEST_F(EventSystemTest, ADestroyedButtonIsForgottenSafely) {
    Input::beginFrame(1.0f / 60);
    Input::fingerDown(0, {540, 300});
    FrameLoop::tick(1.0f / 60);
    // The finger is still down when the button goes, so the later release meets a press whose
    // target no longer exists. `capture` must not be used after the next frame.
    SceneObject::destroy(&capture->sceneObject());
    runFrame();  // the button goes at the end of this frame
    Input::beginFrame(1.0f / 60);
    Input::fingerUp(0, {540, 300});
    FrameLoop::tick(1.0f / 60);
    EXPECT_TRUE(handler->operations.empty());
}

TEST_F(EventSystemTest, PressedButtonsAreShadedAndDisabledOnesDimmed) {
    auto* image = capture->sceneObject().getComponent<Image>();
    Input::beginFrame(1.0f / 60);
    Input::fingerDown(0, {540, 300});
    FrameLoop::tick(1.0f / 60);
    EXPECT_EQ(image->drawnColor(), capture->pressedColor);
    Input::beginFrame(1.0f / 60);
    // The finger stays down, so the colour has to follow its position and not wait for the
    // release.
    Input::fingerMove(0, {900, 900});
    FrameLoop::tick(1.0f / 60);
    EXPECT_EQ(image->drawnColor(), capture->normalColor) << "off the button it no longer looks pressed";
    Input::beginFrame(1.0f / 60);
    Input::fingerUp(0, {900, 900});
    FrameLoop::tick(1.0f / 60);
    capture->interactable(false);
    runFrame();
    EXPECT_EQ(image->drawnColor(), capture->disabledColor);
}

TEST_F(EventSystemTest, PointerOverUiFollowsEachFingerAndThePrimaryPointer) {
    Input::beginFrame(1.0f / 60);
    Input::fingerDown(0, {540, 300});
    // This point lies inside the screen rectangle, which has no image, so an empty container does
    // not count as UI.
    Input::fingerDown(1, {900, 1500});
    EXPECT_TRUE(EventSystem::isPointerOverUi());
    EXPECT_TRUE(EventSystem::isPointerOverUi(0));
    EXPECT_FALSE(EventSystem::isPointerOverUi(1));
    EXPECT_FALSE(EventSystem::isPointerOverUi(7)) << "no such finger";
    Input::fingerMove(0, {540, 1500});
    // With no argument the answer follows the primary pointer, here finger 0, which has just left
    // the button.
    EXPECT_FALSE(EventSystem::isPointerOverUi());

    // Blocked subtrees do not count as UI under the finger.
    Input::fingerMove(0, {540, 300});
    screen->sceneObject().addComponent<WidgetGroup>()->blocksRaycasts(false);
    EXPECT_FALSE(EventSystem::isPointerOverUi(0));
}
