// The raycaster: what lies under a screen point, front to back, and what is left out.
#include <gtest/gtest.h>

#include "UiBuilders.h"
#include "engine/input/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/WidgetGroup.h"

using namespace engine;
using ui_test::Placement;

namespace {

// Keeps the order raycastAll returns, so the expected lists read front to back. Objects are told
// apart by name alone, so the objects of one test need distinct names.
std::vector<std::string> namesAt(glm::vec2 point) {
    std::vector<std::string> names;
    for (SceneObject* o : UiRaycaster::raycastAll(point)) names.push_back(o->name());
    return names;
}

// Both anchors sit at the parent's zero corner and the pivot is the middle, so position is where
// the image's centre lies, measured from that corner. In an 800 x 800 parent, {400, 400} is the
// middle.
Image* imageAt(SceneObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
    UiRect* r = ui_test::makeRect(parent, name, {{0, 0}, {0, 0}, position, size, {0.5f, 0.5f}});
    return r->sceneObject().addComponent<Image>();
}

class RaycasterTest : public ::testing::Test {
protected:
    // The same size as the canvases' reference resolution, so one canvas unit is one pixel and the
    // points below can be read straight off the rectangles.
    void SetUp() override { Screen::size(1080, 1920); }
};

}  // namespace

TEST_F(RaycasterTest, ListsTargetsFrontToBackAcrossNestingAndCanvases) {
    Canvas* back = ui_test::makeCanvas({1080, 1920}, 0, "Main Canvas");
    Canvas* front = ui_test::makeCanvas({1080, 1920}, 0, "Overlay");
    front->sortingOrder(5);
    SceneObject* root = &back->sceneObject();
    Image* panel = imageAt(root, "panel", {540, 960}, {800, 800});
    imageAt(&panel->sceneObject(), "icon", {400, 400}, {100, 100});  // centred in the panel
    imageAt(root, "sibling after panel", {540, 960}, {200, 200});
    imageAt(root, "elsewhere", {100, 100}, {50, 50});
    imageAt(&front->sceneObject(), "toast", {540, 960}, {300, 50});

    // The canvas with order 5 comes before the one with order 0. Within a canvas a later sibling
    // lies over an earlier one and a child over its parent, so the list is the drawing order
    // reversed.
    EXPECT_EQ(namesAt({540, 960}), (std::vector<std::string>{"toast", "sibling after panel", "icon", "panel"}));
    // The panel spans y 560 to 1360. The sibling ends at 1060, the icon at 1010 and the toast at
    // 985, so only the panel is left.
    EXPECT_EQ(namesAt({540, 1200}), (std::vector<std::string>{"panel"}));
    // The panel ends at x 940 and "elsewhere" at x 125, so this point lies in the gap.
    EXPECT_TRUE(namesAt({1000, 100}).empty());

    // Raising the back canvas's order puts it in front; moving the panel last puts it ahead of
    // its sibling.
    back->sortingOrder(10);
    // The icon moves along with its parent, so both come ahead of the sibling.
    panel->transform().setAsLastSibling();
    EXPECT_EQ(namesAt({540, 960}), (std::vector<std::string>{"icon", "panel", "sibling after panel", "toast"}));
    // Asks one canvas only: the three images of the other canvas under the same point are not
    // counted.
    EXPECT_EQ(UiRaycaster::raycast(*front, {540, 960}).size(), 1u);
}

TEST_F(RaycasterTest, OnlyActiveEnabledRaycastTargetsOutsideBlockingGroupsAreHit) {
    Canvas* canvas = ui_test::makeCanvas();
    SceneObject* root = &canvas->sceneObject();
    // Everything in this test covers the same point, so a name missing from the list is missing
    // because of its settings, not its place.
    const glm::vec2 at{540, 960}, size{100, 100};
    imageAt(root, "target", at, size);
    imageAt(root, "not a target", at, size)->raycastTarget(false);
    imageAt(root, "disabled", at, size)->enabled(false);
    imageAt(root, "inactive", at, size)->sceneObject().setActive(false);
    Image* invisible = imageAt(root, "invisible hit area", at, size);
    // Alpha 0 hides the image but leaves it a target, which is what an invisible hit area relies
    // on.
    invisible->color({1, 1, 1, 0});
    ui_test::makeRect(root, "rect without graphic", {{0, 0}, {0, 0}, at, size, {0.5f, 0.5f}});
    auto* label = ui_test::makeRect(root, "label", {{0, 0}, {0, 0}, at, size, {0.5f, 0.5f}})
                      ->sceneObject()
                      .addComponent<TextLabel>();
    label->text("hello");
    ui_test::makeRect(root, "raw", {{0, 0}, {0, 0}, at, size, {0.5f, 0.5f}})->sceneObject().addComponent<RawImage>();

    Image* groupRoot = imageAt(root, "faded group", at, size);
    auto* group = groupRoot->sceneObject().addComponent<WidgetGroup>();
    // Takes out the group's own image as well as those below it.
    group->blocksRaycasts(false);
    // {50, 50} is the middle of the 100 x 100 parent, so the child lands on the tested point too.
    imageAt(&groupRoot->sceneObject(), "inside faded group", {50, 50}, size);
    Image* rescued = imageAt(&groupRoot->sceneObject(), "own group", {50, 50}, size);
    auto* own = rescued->sceneObject().addComponent<WidgetGroup>();
    // Cuts the link to the outer group, so its blocksRaycasts(false) no longer reaches this image.
    own->ignoreParentGroups(true);

    EXPECT_EQ(namesAt(at), (std::vector<std::string>{"own group", "raw", "label", "invisible hit area", "target"}));

    group->enabled(false);  // a disabled group counts for nothing
    // The five from before plus "faded group" and "inside faded group".
    EXPECT_EQ(namesAt(at).size(), 7u);
}

TEST_F(RaycasterTest, TurnedRectanglesAreHitOnlyInsideTheirTurnedOutline) {
    Canvas* canvas = ui_test::makeCanvas();
    // Lies across x 340 to 740 and y 940 to 980. After the quarter turn about its centre it covers
    // x 520 to 560 and y 760 to 1160, so {700, 960} drops out and {540, 1140} comes in.
    Image* bar = imageAt(&canvas->sceneObject(), "bar", {540, 960}, {400, 40});
    EXPECT_EQ(namesAt({700, 960}).size(), 1u);
    bar->transform().localEulerAngles({0, 0, 90});
    EXPECT_TRUE(namesAt({700, 960}).empty()) << "the bar now stands upright";
    EXPECT_EQ(namesAt({540, 1140}).size(), 1u);
}
