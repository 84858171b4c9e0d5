// Canvas scaling, anchored rectangles, aspect-ratio fitters and the horizontal layout.
#include <gtest/gtest.h>

#include <cmath>

#include "UiBuilders.h"
#include "engine/input/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "support/Frames.h"

using namespace engine;
using ui_test::Placement;

namespace {

// Checks where rectangles end up when canvas scale, anchors, transforms, fitters and row layouts
// act on them. Tests set the Screen size first, build a canvas and its children, and compare the
// results with numbers worked out by hand. Some results, such as the scale factor, a rectangle
// under fixed anchors or a fitter's size, are read straight after the setter. Others, such as row
// layouts and children of a canvas that has changed size, need a frame first, because the layout
// pass runs there. The last test looks at drawing order through the collected meshes.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

}  // namespace

TEST(CanvasTest, ScaleFactorFollowsTheScreenAgainstTheReferenceResolution) {
    struct Case {
        int width, height;
        float match;
        float expected;
    } cases[] = {
        {1080, 1920, 0, 1},
        {540, 960, 0, 0.5f},
        {540, 960, 1, 0.5f},
        {1920, 1080, 0, 1920.0f / 1080},  // landscape, matching the width
        {1920, 1080, 1, 1080.0f / 1920},  // landscape, matching the height
        {1920, 1080, 0.5f, 1},            // halfway in log space: sqrt(16/9 * 9/16)
        {720, 1920, 0.5f, std::sqrt(720.0f / 1080)},
    };
    // One canvas goes through all the cases with no frame between them, so the scale must follow
    // the screen and the match value as soon as it is read.
    Canvas* canvas = ui_test::makeCanvas();
    for (const Case& c : cases) {
        Screen::size(c.width, c.height);
        canvas->matchWidthOrHeight(c.match);
        const std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f) << what;
        // Canvas units times scale must give back the screen in pixels. The width is read from the
        // canvas and the height from its rectangle, so the two are also held to the same size.
        EXPECT_NEAR(canvas->size().x * canvas->scaleFactor(), c.width, 1e-2f) << what;
        EXPECT_NEAR(canvas->uiRect()->size().y * canvas->scaleFactor(), c.height, 1e-2f) << what;
    }
    // In this mode neither the screen size nor the match value left by the last case has a say.
    canvas->scaleMode(Canvas::ScaleMode::ConstantPixelSize);
    canvas->constantScaleFactor(2);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
}

TEST(UiRectTest, AnchorsPlaceRectanglesInTheirParent) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    // A placement lists the lower and upper anchor, the anchored position, the size delta and the
    // pivot. With margins, the width is 1080 - 20 = 1060. In the last case the anchors run from
    // -270 to 270 and the pivot is at the left, so an offset of 10 puts the left edge at -260.
    struct Case {
        const char* what;
        Placement placement;
        Rect expected;  // in the canvas's space: origin at its centre
    } cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0.5f, 0.5f}}, {-50, -25, 100, 50}},
        {"offset from the centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {30, -40}, {100, 50}, {0.5f, 0.5f}},
         {-20, -65, 100, 50}},
        {"stretched with margins", {{0, 0}, {1, 1}, {0, 0}, {-20, -40}, {0.5f, 0.5f}}, {-530, -940, 1060, 1880}},
        {"top-left corner", {{0, 1}, {0, 1}, {10, -20}, {200, 100}, {0, 1}}, {-530, 840, 200, 100}},
        {"bottom bar", {{0, 0}, {1, 0}, {0, 30}, {0, 120}, {0.5f, 0}}, {-540, -930, 1080, 120}},
        {"right edge", {{1, 0.5f}, {1, 0.5f}, {-5, 0}, {50, 50}, {1, 0.5f}}, {485, -25, 50, 50}},
        {"stretched, pivot off centre", {{0.25f, 0}, {0.75f, 1}, {10, 0}, {0, 0}, {0, 0}}, {-260, -960, 540, 1920}},
    };
    for (const Case& c : cases) {
        UiRect* r = ui_test::makeRect(canvas, c.what, c.placement);
        // The rectangle is right as soon as it is made; no layout pass has run yet.
        expectRect(r->rect(), c.expected, c.what);
        // The transform holds the pivot's place; the screen is the canvas at scale 1.
        const glm::vec3 local = r->transform().localPosition();
        EXPECT_NEAR(local.x, c.expected.x + c.placement.pivot.x * c.expected.width, 1e-3f) << c.what;
        EXPECT_NEAR(local.y, c.expected.y + c.placement.pivot.y * c.expected.height, 1e-3f) << c.what;
        glm::vec2 corners[4];
        r->worldCorners(corners);
        // The expected rectangle counts from the canvas's centre and the world corners from the
        // screen's bottom left, hence the 540 and 960.
        EXPECT_NEAR(corners[0].x, c.expected.x + 540, 1e-2f) << c.what;
        EXPECT_NEAR(corners[0].y, c.expected.y + 960, 1e-2f) << c.what;
        EXPECT_NEAR(corners[2].x, c.expected.x + c.expected.width + 540, 1e-2f) << c.what;
        EXPECT_NEAR(corners[2].y, c.expected.y + c.expected.height + 960, 1e-2f) << c.what;
    }
}

TEST(UiRectTest, NestedRectanglesRotateAndScaleWithTheirTransformsOnAScaledCanvas) {
    Screen::size(540, 960);  // canvas scale 0.5
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* panel = ui_test::makeRect(canvas, "panel", {{0, 0}, {0, 0}, {200, 400}, {400, 200}, {0.5f, 0.5f}});
    // Anchored to the panel's top-right corner with no offset, the badge is moved by any turn or
    // scaling of the panel.
    UiRect* badge = ui_test::makeRect(&panel->sceneObject(), "badge", {{1, 1}, {1, 1}, {0, 0}, {40, 20}, {0.5f, 0.5f}});

    glm::vec2 corners[4];
    badge->worldCorners(corners);
    // Panel centre at canvas (200, 400) from the bottom-left, badge centre on its top-right corner.
    EXPECT_NEAR(corners[0].x, (400 - 20) * 0.5f, 1e-3f);
    // In canvas units the badge's corner is at (400 - 20, 500 - 10) = (380, 490), which the scale
    // of 0.5 turns into pixel (190, 245).
    EXPECT_NEAR(corners[0].y, (500 - 10) * 0.5f, 1e-3f);

    panel->transform().localEulerAngles({0, 0, 90});
    panel->transform().localScale({2, 2, 1});
    // The array holds a copy of the corners, so it must be filled again after the panel has moved.
    badge->worldCorners(corners);
    // Doubled and turned a quarter anticlockwise about the panel's centre: the badge's centre,
    // (200, 100) from the panel's centre, goes to (-200, 400).
    const glm::vec2 centre = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(centre.x, (200 - 200) * 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y, (400 + 400) * 0.5f, 1e-3f);
    // Corners 0 and 1 are the two ends of the left side, so their distance is the badge's height:
    // 20 units, doubled by the panel and halved by the canvas.
    EXPECT_NEAR(glm::distance(corners[0], corners[1]), 20 * 2 * 0.5f, 1e-3f);  // height, now horizontal
    // After a quarter turn anticlockwise, what was up points left, so the difference is negative.
    EXPECT_NEAR(corners[1].x - corners[0].x, -20.0f, 1e-3f);
    EXPECT_TRUE(badge->containsScreenPoint(centre));
    // Its 40-unit width now runs up the screen (40 px), its height across (20 px).
    EXPECT_TRUE(badge->containsScreenPoint(centre + glm::vec2(0, 15)));
    // The badge reaches 10 px to either side of its centre and 20 px up and down, so 15 px is
    // inside upwards but outside sideways.
    EXPECT_FALSE(badge->containsScreenPoint(centre + glm::vec2(15, 0)));
}

TEST(UiRectTest, ADirectlyWrittenLocalPositionBecomesTheAnchoredPositionAndSurvivesARotation) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* r = ui_test::makeRect(canvas, "corner", {{0, 1}, {0, 1}, {100, -100}, {50, 50}, {0.5f, 0.5f}});
    // The top-left anchor is at (-540, 960) from the canvas's centre, and the offset is added to
    // it.
    EXPECT_EQ(r->transform().localPosition(), glm::vec3(-540 + 100, 960 - 100, 0));

    // A tween of "x" writes the local position.
    r->transform().localPosition({-540 + 250, 960 - 100, 7});
    // The new x is 250 from the left edge, so the written position has been turned back into an
    // offset from the anchor. Without that, the next layout pass would return the rectangle to
    // 100.
    EXPECT_NEAR(r->anchoredPosition().x, 250, 1e-3f);
    EXPECT_NEAR(r->anchoredPosition().y, -100, 1e-3f);

    // The device turns: the rectangle keeps its offset from the top-left corner.
    Screen::size(1920, 1080);
    canvas->matchWidthOrHeight(1);  // scale 0.5625: the canvas is 3413 x 1920 units
    // The canvas has changed size, and the frame's layout pass places the rectangle again from its
    // anchored position.
    testing_support::runFrame();
    const glm::vec2 half = canvas->size() * 0.5f;
    // Half the canvas is about 1706.7 units wide now, so x goes from -290 to about -1456.7 while
    // the offset stays 250.
    EXPECT_NEAR(r->transform().localPosition().x, -half.x + 250, 1e-2f);
    EXPECT_NEAR(r->transform().localPosition().y, half.y - 100, 1e-2f);
    EXPECT_EQ(r->transform().localPosition().z, 7) << "z is left as written";
    EXPECT_NEAR(r->anchoredPosition().x, 250, 1e-3f);
}

TEST(UiRectTest, SettingTheSizeWithCurrentAnchorsAccountsForTheStretch) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* r = ui_test::makeRect(canvas, "half", {{0.25f, 0}, {0.75f, 0}, {0, 0}, {0, 10}, {0.5f, 0.5f}});
    // The anchors span half of 1080, which already gives 540 units, so the size delta has to
    // supply just the other 60.
    r->setSizeWithCurrentAnchors(RectAxis::Horizontal, 600);
    EXPECT_FLOAT_EQ(r->size().x, 600);
    EXPECT_FLOAT_EQ(r->sizeDelta().x, 600 - 540);
}

TEST(AspectRatioFitterTest, ModesSizeTheRectangleAgainstItselfOrItsParent) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* parent =
        ui_test::makeRect(canvas, "frame", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 500}, {0.5f, 0.5f}});
    using Mode = AspectRatioFitter::AspectMode;
    // In a parent of 1000 x 500, fitting takes the largest size that stays inside and enveloping
    // the smallest that covers it. A ratio of 4 gives 1000 x 250 when fitted and 2000 x 500 when
    // enveloping.
    struct Case {
        const char* what;
        Mode mode;
        float ratio;
        glm::vec2 startSize;
        Rect expected;  // in the parent's space
    } cases[] = {
        {"none", Mode::None, 2, {300, 10}, {-150, -5, 300, 10}},
        {"width controls height", Mode::WidthControlsHeight, 2, {300, 10}, {-150, -75, 300, 150}},
        {"height controls width", Mode::HeightControlsWidth, 0.5f, {10, 300}, {-75, -150, 150, 300}},
        {"fit a square", Mode::FitInParent, 1, {10, 10}, {-250, -250, 500, 500}},
        {"fit a wide strip", Mode::FitInParent, 4, {10, 10}, {-500, -125, 1000, 250}},
        {"envelop with a square", Mode::EnvelopeParent, 1, {10, 10}, {-500, -500, 1000, 1000}},
        {"envelop with a wide strip", Mode::EnvelopeParent, 4, {10, 10}, {-1000, -250, 2000, 500}},
    };
    for (const Case& c : cases) {
        // Every case gets a rectangle of its own, so a size left by one mode cannot be the
        // starting size of the next.
        UiRect* r = ui_test::makeRect(&parent->sceneObject(), c.what,
                                      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, c.startSize, {0.5f, 0.5f}});
        auto* fitter = r->sceneObject().addComponent<AspectRatioFitter>();
        fitter->aspectRatio(c.ratio);
        fitter->aspectMode(c.mode);
        // The fitter has applied the size by the time its setters return; no frame runs here.
        expectRect(r->rect(), c.expected, c.what);
    }
}

TEST(AspectRatioFitterTest, FitInParentFollowsTheParentInTheLayoutPass) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* photo = ui_test::makeRect(canvas, "photo");
    auto* fitter = photo->sceneObject().addComponent<AspectRatioFitter>();
    fitter->aspectMode(AspectRatioFitter::AspectMode::FitInParent);
    fitter->aspectRatio(4.0f / 3);
    EXPECT_NEAR(photo->size().x, 1080, 1e-2f);
    // The width is the limit in portrait: 1080 * 3 / 4 = 810, well below the canvas's 1920.
    EXPECT_NEAR(photo->size().y, 810, 1e-2f);

    Screen::size(1920, 1080);  // landscape, canvas matching the width: 1080 x 607.5 units
    testing_support::runFrame();
    EXPECT_NEAR(photo->size().y, canvas->size().y, 1e-2f);
    // Now the height is the limit: 607.5 * 4 / 3 = 810 units, less than the 1080 available.
    EXPECT_NEAR(photo->size().x, canvas->size().y * 4 / 3, 1e-2f);
}

TEST(HorizontalLayoutTest, PlacesActiveChildrenInARowByAlignment) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* row = ui_test::makeRect(canvas, "row", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100}, {0.5f, 0.5f}});
    auto* layout = row->sceneObject().addComponent<HorizontalLayout>();
    layout->spacing = 10;
    // The first value keeps 20 units free at the left and the third 5 at the top, so the children
    // share 580 units of width, and their upper limit is 50 - 5 = 45.
    layout->padding = {20, 0, 5, 0};
    const float widths[] = {100, 50, 150};
    std::vector<UiRect*> items;
    for (float w : widths)
        items.push_back(ui_test::makeRect(&row->sceneObject(), "item",
                                          {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {w, 40}, {0.5f, 0.5f}}));
    SceneObject* hidden = SceneObject::create("hidden", &row->sceneObject());
    // The hidden child gets a UiRect like the others, so being inactive is what keeps it out of
    // the row. If it were counted, its spacing would shift the centred and right-aligned cases.
    hidden->addComponent<UiRect>();
    hidden->setActive(false);

    // The children take 100 + 50 + 150 and two gaps of 10, 320 in all. Centred, half of the spare
    // 260 goes before the first, which puts it at -280 + 130 = -150. The vertical middle lies
    // between -50 and 45, at -2.5, so the top of a 40-high child is at 17.5.
    struct Case {
        TextAnchor alignment;
        float firstLeft;  // in the row's space: the row spans -300 .. 300
        float top;
    } cases[] = {
        {TextAnchor::UpperLeft, -280, 45},
        {TextAnchor::MiddleCenter, -280 + (580 - 320) / 2.0f, 20 - 2.5f},
        {TextAnchor::LowerRight, 300 - 320, -50 + 40},
    };
    for (const Case& c : cases) {
        layout->childAlignment = c.alignment;
        // The alignment is a plain field, so the row changes when the next frame's layout pass
        // reads it.
        testing_support::runFrame();
        float left = c.firstLeft;
        for (size_t i = 0; i < items.size(); ++i) {
            const Rect r = items[i]->rect();
            EXPECT_NEAR(r.x, left, 1e-3f) << "child " << i << " alignment " << static_cast<int>(c.alignment);
            EXPECT_NEAR(r.y + r.height, c.top, 1e-3f) << "child " << i;
            // The next child starts after this one's width and the spacing of 10.
            left += widths[i] + 10;
        }
    }

    // Disabled, it leaves the children where someone else puts them.
    layout->enabled(false);
    items[1]->transform().localPosition({70, 0, 0});
    testing_support::runFrame();
    // A frame has passed, so a layout that still ran would have put the child back in the row.
    EXPECT_EQ(items[1]->transform().localPosition().x, 70);
    layout->enabled(true);
    testing_support::runFrame();
    // The alignment is still LowerRight from the last case: the row starts at -20, and the second
    // child follows 100 units of width and 10 of spacing later, at 90.
    EXPECT_NEAR(items[1]->rect().x, 300 - 320 + 110, 1e-3f);
}

TEST(HorizontalLayoutTest, ControlledWidthsComeFromTheChildrensContent) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    UiRect* row = ui_test::makeRect(canvas, "date", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 100}, {0.5f, 0.5f}});
    auto* layout = row->sceneObject().addComponent<HorizontalLayout>();
    // The widths the labels were made with no longer count; the layout sets them from the
    // preferred widths.
    layout->childControlWidth = true;
    layout->spacing = 8;
    std::vector<TextLabel*> labels;
    for (const char* text : {"12", "September", "2021"}) {
        UiRect* r = ui_test::makeRect(&row->sceneObject(), text);
        auto* label = r->sceneObject().addComponent<TextLabel>();
        label->fontSize(40);
        label->text(text);
        labels.push_back(label);
    }
    testing_support::runFrame();
    // The row is 900 wide around its centre, so its left edge is at -450, and with no padding set
    // the first label starts there.
    float x = -450;
    for (TextLabel* label : labels) {
        auto* r = label->uiRect();
        // If no text could be measured, widths of zero would satisfy the checks below as well, so
        // this one is needed to give them meaning.
        EXPECT_GT(label->preferredWidth(), 0);
        EXPECT_NEAR(r->size().x, label->preferredWidth(), 1e-3f);
        EXPECT_NEAR(r->rect().x, x, 1e-3f);
        x += label->preferredWidth() + 8;
    }
}

TEST(UiRectTest, HierarchyOrderIsDrawingOrderAndLastSiblingDrawsInFront) {
    Screen::size(1080, 1920);
    Canvas* canvas = ui_test::makeCanvas();
    std::vector<Image*> screens;
    for (int i = 0; i < 3; ++i) {
        UiRect* r = ui_test::makeRect(canvas, "screen" + std::to_string(i));
        auto* image = r->sceneObject().addComponent<Image>();
        // The red channel carries the screen's number, 0.1 for screen 1, so a collected mesh can
        // be traced back to its image.
        image->color({static_cast<float>(i) / 10, 0, 0, 1});
        screens.push_back(image);
    }
    auto drawnOrder = [&] {
        std::vector<UiMesh> meshes;
        canvas->collectMeshes(meshes);
        std::vector<int> order;
        // 0.1 and 0.2 are not exact as floats, so the product is rounded; plain truncation could
        // give the number below.
        for (const UiMesh& m : meshes) order.push_back(static_cast<int>(std::lround(m.color.r * 10)));
        return order;
    };
    EXPECT_EQ(drawnOrder(), (std::vector<int>{0, 1, 2}));
    screens[0]->transform().setAsLastSibling();
    // Moving the first child to the end changes the order of the next collection, with no frame in
    // between.
    EXPECT_EQ(drawnOrder(), (std::vector<int>{1, 2, 0}));
    screens[2]->sceneObject().setActive(false);
    // The inactive screen drops out and the other two keep their order.
    EXPECT_EQ(drawnOrder(), (std::vector<int>{1, 0}));
}
