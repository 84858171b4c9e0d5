// UI components built from template JSON, with their fields, sprites from the resources folder
// and the log line for a sprite that is not there.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WidgetGroup.h"
#include "support/TempDir.h"

using namespace engine;

// Writes a small resources folder, builds one template from it and reads the values back through
// the components. A new template field can be covered by adding it to the JSON and a matching
// check below.
TEST(TemplateFieldsTest, WidgetsReadTheirFieldsAndSpritesFromTheResourcesFolder) {
    testing_support::TempDir dir;
    // Has to come before the template is built: the template's name and the sprite paths are both
    // looked up under this folder.
    DataFolders::shipped(dir.path());
    Screen::size(1080, 1920);
    // Twice as wide as high, so the native size (24 x 12), the template's own 10 x 10 and the
    // fitted size (24 x 6) all differ.
    Texture star(24, 12);
    // One colour throughout, so the pixel check below does not depend on which row comes first.
    star.fill({255, 200, 0, 255});
    std::filesystem::create_directories(dir.file("Sprites/ui"));
    ASSERT_TRUE(saveImageFile(star, dir.file("Sprites/ui/star.png")));
    // The border comes from this JSON beside the picture, which shares its base name, and not from
    // the template.
    dir.write("Sprites/ui/star.sprite.json", R"({"border": [2, 3, 4, 5]})");
    dir.write("Screens/Sample.json", R"({
      "name": "Main Canvas",
      "components": [{"type": "Canvas", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1, "sortingOrder": 3}],
      "children": [
        {"name": "panel", "components": [
          {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0], "anchoredPosition": [0, 40],
           "sizeDelta": [-20, 200], "pivot": [0.5, 0]},
          {"type": "WidgetGroup", "alpha": 0.25, "interactable": false, "blocksRaycasts": false},
          {"type": "HorizontalLayout", "spacing": 12, "padding": [1, 2, 3, 4], "childAlignment": "MiddleCenter",
           "childControlWidth": true, "enabled": false}],
         "children": [
          {"name": "icon", "components": [
            {"type": "UiRect", "sizeDelta": [10, 10]},
            {"type": "Image", "sprite": "Sprites/ui/star", "color": [1, 0, 0], "imageType": "Filled",
             "fillMethod": "Vertical", "fillOrigin": 1, "fillAmount": 0.4, "raycastTarget": false, "nativeSize": true},
            {"type": "Button", "onClick": "onStar", "interactable": false},
            {"type": "AspectRatioFitter", "aspectMode": "WidthControlsHeight", "aspectRatio": 4}]},
          {"name": "caption", "components": [
            {"type": "UiRect"},
            {"type": "TextLabel", "text": "Héllo", "fontSize": 30, "color": [0, 1, 0, 0.5], "alignment": "LowerRight",
             "fontStyle": "Bold", "wrap": false}]},
          {"name": "feed", "components": [
            {"type": "UiRect"},
            {"type": "RawImage", "texture": "builtin:white", "uvRect": [1, 0, -1, 1]},
            {"type": "BoxCollider", "center": [0, 1, 2], "size": [3, 4, 5]}]},
          {"name": "broken", "components": [{"type": "UiRect"}, {"type": "Image", "sprite": "Sprites/ui/missing"}]}
        ]}
      ]})");
    // Attached before the template is built, since the line about the missing sprite is logged
    // during that step.
    auto log = CaptureLogSink::attach();

    // The path has no extension and is relative to the resources folder. The sprite paths in the
    // template are written the same way.
    SceneObject* root = Templates::instantiate("Screens/Sample");
    ASSERT_NE(root, nullptr);
    auto* canvas = root->getComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->referenceResolution(), glm::vec2(720, 1280));
    // 1080 / 720 and 1920 / 1280 are both 1.5, so the result is the same whichever side
    // matchWidthOrHeight favours.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_EQ(canvas->sortingOrder(), 3);
    // The root lists only a Canvas in the template, so this rectangle cannot have come from the
    // JSON.
    ASSERT_NE(canvas->uiRect(), nullptr) << "a canvas brings its own rectangle";

    // Paths start below the root: its own name, "Main Canvas", is not part of them.
    auto* panel = root->findPath("panel")->getComponent<UiRect>();
    EXPECT_EQ(panel->anchorMax(), glm::vec2(1, 0));
    EXPECT_EQ(panel->anchoredPosition(), glm::vec2(0, 40));
    EXPECT_EQ(panel->sizeDelta(), glm::vec2(-20, 200));
    EXPECT_EQ(panel->pivot(), glm::vec2(0.5f, 0));
    auto* group = panel->sceneObject().getComponent<WidgetGroup>();
    EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    auto* row = panel->sceneObject().getComponent<HorizontalLayout>();
    EXPECT_FLOAT_EQ(row->spacing, 12);
    // Padding is listed with the bottom last, so [1, 2, 3, 4] gives 4. Checking the last number
    // shows that all four were read in order.
    EXPECT_FLOAT_EQ(row->padding.bottom, 4);
    EXPECT_EQ(row->childAlignment, TextAnchor::MiddleCenter);
    EXPECT_TRUE(row->childControlWidth);
    EXPECT_FALSE(row->enabled());

    SceneObject* icon = root->findPath("panel/icon");
    auto* image = icon->getComponent<Image>();
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->name, "star");
    EXPECT_EQ(image->sprite()->border, glm::vec4(2, 3, 4, 5));
    EXPECT_EQ(image->sprite()->texture->getPixel32(0, 0), (Color32{255, 200, 0, 255}));
    // The template gives three numbers, and the missing alpha becomes 1. The caption's colour
    // below gives four and keeps its alpha of 0.5.
    EXPECT_EQ(image->color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(image->type(), Image::Type::Filled);
    EXPECT_EQ(image->fillMethod(), Image::FillMethod::Vertical);
    EXPECT_EQ(image->fillOrigin(), 1);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.4f);
    EXPECT_FALSE(image->raycastTarget());
    // Native size first (24 x 12), then the fitter: height = width / 4.
    EXPECT_EQ(icon->getComponent<UiRect>()->size(), glm::vec2(24, 6));
    auto* button = icon->getComponent<Button>();
    // The template's onClick text is stored as it stands, as the name of an operation.
    EXPECT_EQ(button->operation, "onStar");
    EXPECT_FALSE(button->interactable());
    // Compares the sprites themselves and not their contents, so loading a second copy of the same
    // file would fail here.
    EXPECT_EQ(SpriteLoader::load("Sprites/ui/star"), image->sprite()) << "sprites are shared by path";

    auto* label = root->findPath("panel/caption")->getComponent<TextLabel>();
    // The accented letter takes two bytes in UTF-8, so this also shows that text beyond ASCII
    // passes through the JSON unchanged.
    EXPECT_EQ(label->text(), "Héllo");
    EXPECT_EQ(label->fontSize(), 30);
    EXPECT_EQ(label->color(), glm::vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(label->alignment(), TextAnchor::LowerRight);
    EXPECT_EQ(label->fontStyle(), FontStyle::Bold);
    EXPECT_FALSE(label->wrap());

    SceneObject* feed = root->findPath("panel/feed");
    auto* raw = feed->getComponent<RawImage>();
    // A "builtin:" texture needs no file, and none was written for it above.
    ASSERT_TRUE(raw->texture());
    // Starts at 1 with a width of -1, so it runs from 1 back to 0. The negative width has to be
    // kept and not clamped.
    EXPECT_EQ(raw->uvRect(), glm::vec4(1, 0, -1, 1));
    auto* collider = feed->getComponent<BoxCollider>();
    EXPECT_EQ(collider->center, glm::vec3(0, 1, 2));
    EXPECT_EQ(collider->size, glm::vec3(3, 4, 5));

    // A missing sprite does not stop the build: the object and its Image exist, the sprite is
    // empty, and the log says why.
    EXPECT_FALSE(root->findPath("panel/broken")->getComponent<Image>()->sprite());
    EXPECT_TRUE(log->contains("Sprite not found: Sprites/ui/missing"));
    // A path that climbs out with ".." gives null and has its own log line, distinct from the one
    // for a sprite that is not found.
    EXPECT_EQ(SpriteLoader::load("../outside"), nullptr);
    EXPECT_TRUE(log->contains("Sprite path leaves the resources folder"));
}
