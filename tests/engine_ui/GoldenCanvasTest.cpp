// A canvas of anchored images and text drawn headless in portrait and in landscape, compared
// with reference images in golden/. ORMALINE_UPDATE_GOLDEN=1 writes the references instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "UiBuilders.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/WidgetGroup.h"
#include "support/Frames.h"
#include "support/Golden.h"

using namespace engine;
using ui_test::Placement;

namespace {

// A round badge with a soft edge, made here so the picture does not hang on resource files.
std::shared_ptr<Sprite> badgeSprite() {
    auto t = std::make_shared<Texture>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The middle of a 32-pixel row lies between pixels 15 and 16, hence 15.5; a whole
            // number would make the disc lopsided.
            const float d = std::hypot(x - 15.5f, y - 15.5f);
            // The edge fades over one pixel: alpha is 1 up to a distance of 14.5, 0.5 at 15, and 0
            // from 15.5 outwards, so the corners of the texture are clear.
            const float a = std::clamp(15.5f - d, 0.0f, 1.0f);
            // Red grows with x and blue shrinks with y, so a badge drawn mirrored or upside down
            // would differ from the reference.
            t->setPixel(x, y, {0.2f + x / 64.0f, 0.6f, 1.0f - y / 64.0f, a});
        }
    auto s = SpriteLoader::fromTexture(t, "badge");
    // Borders of 10 on a 32-pixel side leave a middle of 12 pixels to stretch.
    s->border = {10, 10, 10, 10};
    return s;
}

Image* image(SceneObject* parent, const std::string& name, const Placement& p, glm::vec4 color,
             std::shared_ptr<Sprite> sprite = nullptr) {
    UiRect* r = ui_test::makeRect(parent, name, p);
    auto* i = r->sceneObject().addComponent<Image>();
    i->color(color);
    i->sprite(std::move(sprite));
    return i;
}

TextLabel* label(SceneObject* parent, const std::string& text, const Placement& p, int size, TextAnchor a,
                 glm::vec4 color = {1, 1, 1, 1}) {
    UiRect* r = ui_test::makeRect(parent, "label", p);
    auto* l = r->sceneObject().addComponent<TextLabel>();
    l->text(text);
    l->fontSize(size);
    l->alignment(a);
    l->color(color);
    return l;
}

void buildScene() {
    SceneObject* eye = SceneObject::create("Main Camera");
    auto* camera = eye->addComponent<Camera>();
    camera->clearFlags(CameraClearFlags::SolidColor);
    camera->backgroundColor({0.08f, 0.09f, 0.12f, 1});
    // A mask of zero selects no layers, so the camera gives just the background colour and the
    // picture depends on the canvas alone.
    camera->cullingMask(0);

    // With a match of 0.5 both test sizes come to the same scale: 360 x 640 gives 1/3, and 640 x
    // 360 gives sqrt(640/1080 * 360/1920) = 1/3. The canvas is therefore 1080 x 1920 units in
    // portrait and 1920 x 1080 in landscape, and what differs between the pictures is the effect
    // of the anchors.
    Canvas* canvas = ui_test::makeCanvas({1080, 1920}, 0.5f, "Main Canvas");
    SceneObject* root = &canvas->sceneObject();
    auto badge = badgeSprite();

    // Top bar across the width with a centred title.
    Image* bar = image(root, "bar", {{0, 1}, {1, 1}, {0, 0}, {0, 180}, {0.5f, 1}}, {0.85f, 0.25f, 0.3f, 1});
    // The size delta of -40 on stretched anchors leaves 20 units free at either end of the bar.
    label(&bar->sceneObject(), "Ormaline — Café 12:30", {{0, 0}, {1, 1}, {0, 0}, {-40, 0}, {0.5f, 0.5f}}, 64,
          TextAnchor::MiddleCenter);
    // Corners: badges anchored to three corners, one of them nine-sliced and stretched.
    image(root, "bottom-left", {{0, 0}, {0, 0}, {40, 40}, {160, 160}, {0, 0}}, {1, 1, 1, 1}, badge);
    Image* sliced = image(root, "bottom-right", {{1, 0}, {1, 0}, {-40, 40}, {420, 160}, {1, 0}}, {1, 1, 1, 1}, badge);
    sliced->type(Image::Type::Sliced);
    Image* turned =
        image(root, "turned", {{1, 1}, {1, 1}, {-140, -340}, {160, 90}, {0.5f, 0.5f}}, {0.3f, 0.9f, 0.4f, 1});
    // The pivot is in the middle, so the rectangle turns on the spot and brings slanted edges into
    // the comparison.
    turned->transform().localEulerAngles({0, 0, 30});
    // A half-filled progress bar and a faded group in the middle.
    Image* fill =
        image(root, "progress", {{0.1f, 0.5f}, {0.9f, 0.5f}, {0, -200}, {0, 40}, {0.5f, 0.5f}}, {1, 0.8f, 0.2f, 1});
    fill->type(Image::Type::Filled);
    // The bar spans 0.8 of the width, 864 units in portrait, and 0.6 of it is drawn. Method and
    // origin keep their defaults, so changing those defaults also changes the picture.
    fill->fillAmount(0.6f);
    UiRect* faded = ui_test::makeRect(root, "faded", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {600, 300}, {0.5f, 0.5f}});
    // The group's alpha reaches the label below as well as the blue rectangle.
    faded->sceneObject().addComponent<WidgetGroup>()->alpha(0.5f);
    auto* raw = faded->sceneObject().addComponent<RawImage>();
    raw->color({0.2f, 0.5f, 1, 1});
    label(&faded->sceneObject(), "Pinned photos stay where you left them, found again on the next visit.",
          {{0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}}, 40, TextAnchor::UpperLeft);
    label(root, "bottom right", {{1, 0}, {1, 0}, {-60, 220}, {500, 60}, {1, 0}}, 36, TextAnchor::LowerRight,
          {0.9f, 0.9f, 0.5f, 1});
}

// Gives null when no headless context can be made. The context is local, so the pixels have to be
// read back into a texture before it goes out of scope, and Screen must be set to the same size
// before the scene is built and drawn.
std::shared_ptr<Texture> renderAt(int width, int height) {
    auto context = GpuContext::createHeadless(width, height);
    if (!context) return nullptr;
    Screen::size(width, height);
    buildScene();
    testing_support::runFrame();
    return testing_support::readScreen(width, height);
}

// Every channel within 8 on all but 0.2 % of the pixels, within 1 on average.
void compareWithGolden(const engine::Texture& actual, const std::string& name) {
    // The last four characters, ".png", are cut off, so `name` must end in an extension of that
    // length. At 360 x 640 the 0.2 % allowance is about 460 pixels.
    EXPECT_TRUE(testing_support::matchesGolden(actual, "tests/engine_ui/golden", name.substr(0, name.size() - 4),
                                               {1.0, 8, 0.002}));
}

}  // namespace

TEST(GoldenCanvasTest, PortraitCanvasMatchesItsReferenceImage) {
    auto shot = renderAt(360, 640);
    // An ASSERT is needed here, since it leaves the test before the null pointer is dereferenced
    // below.
    ASSERT_TRUE(shot) << "no headless GPU context";
    compareWithGolden(*shot, "canvas_portrait.png");
}

TEST(GoldenCanvasTest, LandscapeCanvasMatchesItsReferenceImage) {
    auto shot = renderAt(640, 360);
    ASSERT_TRUE(shot) << "no headless GPU context";
    compareWithGolden(*shot, "canvas_landscape.png");
}
