// Scene-object properties by name, the stored colour and what it tints, rotations read back as
// written, overrides, and the component's template name.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"

using namespace QZ::Tween;
using engine::SceneObject;

namespace {

// Checks SceneObjectTween both through direct calls and through a Tweener that finds properties by
// name. Each test builds a scene object, adds the component, writes a value and then reads the
// transform, widget or material to see what really changed. Colour is kept in the component itself
// and passed on to one target chosen at the first colour write, which several tests rely on.
// Tweens move only when the test calls update with a time step, so midway values are exact
// fractions.
SceneObjectTween* tweenOn(SceneObject* object) { return object->addComponent<SceneObjectTween>(); }

// Linear easing keeps expected values easy to work out: after half the duration a property is
// halfway between start and end.
Info linear(SceneObjectTween* target, float duration) { return Info(target, duration, &Ease::Linear, 0.0f); }

}  // namespace

TEST(SceneObjectTween, AlphaFadesFromTheStoredValueNotFromTheWidget) {
    SceneObject* object = SceneObject::create("button");
    object->addComponent<engine::UiRect>();
    auto* image = object->addComponent<engine::Image>();
    // The widget's alpha differs from the component's stored 1 on purpose, so the test can tell
    // which of them a tween starts from.
    image->color({1, 1, 1, 0.2f});
    SceneObjectTween* tween = tweenOn(object);
    EXPECT_EQ(tween->alpha(), 1.0f);  // whatever the widget shows

    Tweener tweener;
    tweener.tween(linear(tween, 1.0f), {Prop("alpha", 0.0f)});
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(image->color().a, 0.5f);  // from 1, not from 0.2

    // Fading in: set the start first.
    tween->alpha(0.0f);
    // A direct write reaches the widget at once, with no update needed.
    EXPECT_EQ(image->color(), glm::vec4(1, 1, 1, 0));
    tweener.tween(linear(tween, 1.0f), {Prop("alpha", 1.0f)});
    tweener.update(0.25f);
    EXPECT_FLOAT_EQ(image->color().a, 0.25f);
    // 0.25 and 0.75 add up to the full duration, so the end value is written.
    tweener.update(0.75f);
    EXPECT_EQ(image->color(), glm::vec4(1, 1, 1, 1));
}

// Runs one check over a table of properties. Setting one component means rewriting a whole vector
// or colour, so a setter that mixed up its neighbours would show here.
TEST(SceneObjectTween, EachSingleComponentSetterKeepsTheOtherComponents) {
    SceneObject* object = SceneObject::create("panel");
    auto* rect = object->addComponent<engine::UiRect>();
    SceneObjectTween* tween = tweenOn(object);
    engine::Transform& t = object->transform();

    // One property with the calls that prepare and read its whole group; component is its index
    // there, such as 3 for alpha in a colour.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<glm::vec4()> read;  // the value group the property belongs to
        int component;
    };
    // The starting components all differ within a group, so a swapped or copied one cannot go
    // unnoticed. Positions, scales and angles are padded with zeros to four values so that one
    // loop can compare them all.
    const std::vector<Case> cases = {
        {"x",
         [&] {
             t.localPosition({1, 2, 3});
         },
         [&] { return glm::vec4(t.localPosition(), 0); }, 0},
        {"y",
         [&] {
             t.localPosition({1, 2, 3});
         },
         [&] { return glm::vec4(t.localPosition(), 0); }, 1},
        {"z",
         [&] {
             t.localPosition({1, 2, 3});
         },
         [&] { return glm::vec4(t.localPosition(), 0); }, 2},
        {"scaleX",
         [&] {
             t.localScale({1, 2, 3});
         },
         [&] { return glm::vec4(t.localScale(), 0); }, 0},
        {"scaleY",
         [&] {
             t.localScale({1, 2, 3});
         },
         [&] { return glm::vec4(t.localScale(), 0); }, 1},
        {"scaleZ",
         [&] {
             t.localScale({1, 2, 3});
         },
         [&] { return glm::vec4(t.localScale(), 0); }, 2},
        {"rotationX",
         [&] {
             t.localEulerAngles({10, 20, 30});
         },
         [&] { return glm::vec4(t.localEulerAngles(), 0); }, 0},
        {"rotationY",
         [&] {
             t.localEulerAngles({10, 20, 30});
         },
         [&] { return glm::vec4(t.localEulerAngles(), 0); }, 1},
        {"rotationZ",
         [&] {
             t.localEulerAngles({10, 20, 30});
         },
         [&] { return glm::vec4(t.localEulerAngles(), 0); }, 2},
        {"anchoredX",
         [&] {
             rect->anchoredPosition({7, 8});
         },
         [&] { return glm::vec4(rect->anchoredPosition(), 0, 0); }, 0},
        {"anchoredY",
         [&] {
             rect->anchoredPosition({7, 8});
         },
         [&] { return glm::vec4(rect->anchoredPosition(), 0, 0); }, 1},
        {"red",
         [&] {
             tween->color({0.1f, 0.2f, 0.3f, 0.4f});
         },
         [&] { return tween->color(); }, 0},
        {"green",
         [&] {
             tween->color({0.1f, 0.2f, 0.3f, 0.4f});
         },
         [&] { return tween->color(); }, 1},
        {"blue",
         [&] {
             tween->color({0.1f, 0.2f, 0.3f, 0.4f});
         },
         [&] { return tween->color(); }, 2},
        {"alpha",
         [&] {
             tween->color({0.1f, 0.2f, 0.3f, 0.4f});
         },
         [&] { return tween->color(); }, 3},
    };
    for (const Case& c : cases) {
        c.arrange();
        // The expected value is the group as it was, with only the tested component replaced:
        // scaleY turns (1, 2, 3) into (1, 0.75, 3).
        glm::vec4 expected = c.read();
        expected[c.component] = 0.75f;
        // Looks the setter up by name, as a tween does, so the name table is tested along with the
        // setter.
        tween->setter(c.name)(0.75f);
        const glm::vec4 actual = c.read();
        // The tolerance leaves room for angles that come back slightly off after conversion to a
        // rotation.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << c.name << " component " << i;
        EXPECT_NEAR(tween->getter(c.name)(), 0.75f, 1e-4f) << c.name;
    }

    t.localScale({1, 2, 3});
    // One number stands for three: reading (1, 2, 3) gives 1, while a write sets all axes alike.
    EXPECT_EQ(tween->getter("scale")(), 1.0f);  // reads x
    tween->setter("scale")(4.0f);
    EXPECT_EQ(t.localScale(), glm::vec3(4, 4, 4));
}

// The parent sits at x = 10 and is turned 90 degrees about z, so world and local values differ in
// both position and rotation.
TEST(SceneObjectTween, WorldPositionAndRotationFollowTheParents) {
    SceneObject* parent = SceneObject::create("parent");
    parent->transform().localPosition({10, 0, 0});
    parent->transform().localEulerAngles({0, 0, 90});
    SceneObject* child = SceneObject::create("child", parent);
    SceneObjectTween* tween = tweenOn(child);

    tween->worldX(12.0f);
    // Writing world y must keep the world x written just before, although each of them lands on
    // the other local axis.
    tween->worldY(5.0f);
    EXPECT_NEAR(child->transform().position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(child->transform().position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(tween->worldX(), 12.0f, 1e-4f);
    // World (12, 5) is (2, 5) away from the parent; undoing the quarter turn gives local (5, -2).
    EXPECT_NEAR(tween->x(), 5.0f, 1e-4f);  // the parent's turn maps world y onto local x

    // The child has no turn of its own yet, so its world angle is the parent's 90.
    EXPECT_NEAR(tween->rotation(), 90.0f, 1e-3f);
    tween->rotation(120.0f);
    EXPECT_NEAR(child->transform().eulerAngles().z, 120.0f, 1e-3f);
    // World 120 less the parent's 90 leaves a local 30.
    EXPECT_NEAR(tween->rotationZ(), 30.0f, 1e-3f);
}

// A rotation alone cannot tell -30 from 330. A tween to 0 that started from 330 would pass 165
// halfway and swing the long way round, so the getter has to return the angle as it was written.
TEST(SceneObjectTween, RotationsTurnBackTheShortWayAfterANegativeAngle) {
    SceneObject* object = SceneObject::create("card");
    SceneObjectTween* tween = tweenOn(object);
    Tweener tweener;
    tweener.tween(linear(tween, 1.0f), {Prop("rotationZ", -30.0f)});
    tweener.update(1.0f);
    EXPECT_EQ(tween->rotationZ(), -30.0f);  // as written, not 330

    tweener.tween(linear(tween, 1.0f), {Prop("rotationZ", 0.0f)});
    tweener.update(0.5f);
    EXPECT_NEAR(tween->rotationZ(), -15.0f, 1e-3f);
    // The transform reports the same -15 degrees as 345.
    EXPECT_NEAR(object->transform().localEulerAngles().z, 345.0f, 1e-3f);

    // Once something else turns the object, reads come from the rotation itself again.
    object->transform().localEulerAngles({0, 0, 200});
    // The remembered angle holds only while the object still has the rotation that was written
    // with it.
    EXPECT_NEAR(tween->rotationZ(), 200.0f, 1e-3f);

    // The same for the world rotation about z.
    tween->rotation(-20.0f);
    tweener.tween(linear(tween, 1.0f), {Prop("rotation", 0.0f)});
    tweener.update(0.5f);
    EXPECT_NEAR(tween->rotation(), -10.0f, 1e-3f);
}

// Builds objects with different sets of widgets and checks that one target at most takes the tint
// while the rest keep their colours.
TEST(SceneObjectTween, TheFirstColourWritePicksTextLabelThenImageThenRenderer) {
    struct Case {
        const char* name;
        bool label, image, renderer;
        COLOR_TINT_TYPE expected;
    };
    const Case cases[] = {
        {"all three", true, true, true, COLOR_TINT_TYPE::TEXT_LABEL},
        {"image and renderer", false, true, true, COLOR_TINT_TYPE::UI_IMAGE},
        {"renderer only", false, false, true, COLOR_TINT_TYPE::MATERIAL_RENDERER},
        {"nothing", false, false, false, COLOR_TINT_TYPE::NONE},
    };
    const glm::vec4 tint{0.5f, 0.25f, 1.0f, 0.75f};
    for (const Case& c : cases) {
        SceneObject* object = SceneObject::create(c.name);
        if (c.label || c.image) object->addComponent<engine::UiRect>();
        auto* label = c.label ? object->addComponent<engine::TextLabel>() : nullptr;
        auto* image = c.image ? object->addComponent<engine::Image>() : nullptr;
        auto* renderer = c.renderer ? object->addComponent<engine::MeshRenderer>() : nullptr;
        if (renderer) renderer->material(std::make_shared<engine::Material>());
        // Colours are taken before the write so that the widgets passed over can be shown to be
        // unchanged.
        const glm::vec4 labelBefore = label ? label->color() : glm::vec4(0);
        const glm::vec4 imageBefore = image ? image->color() : glm::vec4(0);

        SceneObjectTween* tween = tweenOn(object);
        // Adding the component chooses nothing; the type stays unassigned until a colour is
        // written.
        EXPECT_EQ(tween->colorTintType(), COLOR_TINT_TYPE::UNASSIGNED) << c.name;
        tween->color(tint);
        EXPECT_EQ(tween->colorTintType(), c.expected) << c.name;
        // The colour is stored even when there is nothing to tint.
        EXPECT_EQ(tween->color(), tint) << c.name;

        const auto expectTinted = [&](bool tinted, glm::vec4 actual, glm::vec4 before, const char* what) {
            EXPECT_EQ(actual, tinted ? tint : before) << c.name << ": " << what;
        };
        if (label) expectTinted(c.expected == COLOR_TINT_TYPE::TEXT_LABEL, label->color(), labelBefore, "label");
        if (image) expectTinted(c.expected == COLOR_TINT_TYPE::UI_IMAGE, image->color(), imageBefore, "image");
        if (renderer) {
            const bool tinted = c.expected == COLOR_TINT_TYPE::MATERIAL_RENDERER;
            // The material starts without a "Tint" entry, so the entry's presence alone shows
            // whether the renderer was chosen.
            EXPECT_EQ(renderer->material()->hasColor("Tint"), tinted) << c.name;
            if (tinted) {
                EXPECT_EQ(renderer->material()->color("Tint"), tint) << c.name;
            }
        }
    }
}

TEST(SceneObjectTween, TheTintTargetIsChosenOnceAndOnlyThatObjectIsTinted) {
    SceneObject* object = SceneObject::create("marker");
    auto shared = std::make_shared<engine::Material>();
    auto* renderer = object->addComponent<engine::MeshRenderer>();
    // Both renderers begin with the same material, so a tint written straight into it would colour
    // the twin too.
    renderer->material(shared);
    SceneObject* twin = SceneObject::create("twin");
    twin->addComponent<engine::MeshRenderer>()->material(shared);

    SceneObjectTween* tween = tweenOn(object);
    tween->alpha(0.5f);
    ASSERT_EQ(tween->colorTintType(), COLOR_TINT_TYPE::MATERIAL_RENDERER);
    // The stored colour starts as opaque white, so writing alpha alone gives (1, 1, 1, 0.5).
    EXPECT_EQ(renderer->material()->color("Tint"), glm::vec4(1, 1, 1, 0.5f));
    EXPECT_FALSE(shared->hasColor("Tint"));  // the twin's material is left alone

    // A widget added later does not change the choice.
    object->addComponent<engine::UiRect>();
    // A label would have won had it been there at the first write; by now the renderer is fixed.
    auto* label = object->addComponent<engine::TextLabel>();
    const glm::vec4 labelColor = label->color();
    tween->red(0.0f);
    EXPECT_EQ(label->color(), labelColor);
    // Red joins the alpha written earlier, because each write sends the whole stored colour.
    EXPECT_EQ(renderer->material()->color("Tint"), glm::vec4(0, 1, 1, 0.5f));
}

TEST(SceneObjectTween, FillAmountWorksOnceAColourWriteHasFoundTheImage) {
    SceneObject* object = SceneObject::create("bar");
    object->addComponent<engine::UiRect>();
    auto* image = object->addComponent<engine::Image>();
    image->fillAmount(0.8f);
    SceneObjectTween* tween = tweenOn(object);
    EXPECT_EQ(tween->fillAmount(), 0.0f);  // no image known yet: neutral, no effect
    tween->fillAmount(0.3f);
    // The write was dropped, not kept for later: the image still shows 0.8, and so does the getter
    // once the image is found.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.8f);

    // Any colour write makes the component look for its target; this one finds the image.
    tween->alpha(1.0f);
    EXPECT_FLOAT_EQ(tween->fillAmount(), 0.8f);
    Tweener tweener;
    tweener.tween(linear(tween, 1.0f), {Prop("fillAmount", 0.0f)});
    tweener.update(0.5f);
    // Halfway from the image's own 0.8 down to 0.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.4f);

    // Nothing to fill on a plain object either.
    SceneObjectTween* plain = tweenOn(SceneObject::create("plain"));
    // The search runs here too but finds no image, so the fill stays neutral.
    plain->alpha(0.5f);
    plain->fillAmount(0.5f);
    EXPECT_EQ(plain->fillAmount(), 0.0f);
}

namespace {

// A subclass that keeps its object on a rail: y always reads 2 and x is clamped.
class RailTween : public SceneObjectTween {
public:
    // A constant that ignores the transform, so whatever is written with this y shows that the
    // getter was used.
    float y() const override { return 2.0f; }
    // Limits only the upper side, then leaves the write to the base setter; 8 becomes 5 and 4
    // passes unchanged.
    void x(float pValue) override { SceneObjectTween::x(pValue > 5.0f ? 5.0f : pValue); }
};

}  // namespace

TEST(SceneObjectTween, OverridesAreWhatSettersAndTweensGoThrough) {
    SceneObject* object = SceneObject::create("rail");
    // The transform's y of 9 differs from the rail's 2, so the result tells which one the z setter
    // took.
    object->transform().localPosition({0, 9, 1});
    auto* rail = object->addComponent<RailTween>();
    rail->z(3.0f);  // reads x and y through their getters
    // y has gone from 9 to 2 although only z was set.
    EXPECT_EQ(object->transform().localPosition(), glm::vec3(0, 2, 3));

    Tweener tweener;
    tweener.tween(Info(rail, 1.0f, &Ease::Linear, 0.0f), {Prop("x", 8.0f)});
    tweener.update(0.5f);
    // Halfway to 8 is 4, still below the limit.
    EXPECT_FLOAT_EQ(object->transform().localPosition().x, 4.0f);
    tweener.update(0.5f);
    // The tween writes its end value 8, and the override holds it at 5.
    EXPECT_FLOAT_EQ(object->transform().localPosition().x, 5.0f);
}

TEST(SceneObjectTween, AReplacedRootTransformIsAnimatedInstead) {
    SceneObject* handle = SceneObject::create("handle");
    SceneObject* moved = SceneObject::create("moved");
    SceneObjectTween* tween = tweenOn(handle);
    // Set before the tween is started, so both its start value and its writes concern the moved
    // object.
    tween->rootTransform(&moved->transform());
    Tweener tweener;
    tweener.tween(linear(tween, 1.0f), {Prop("y", 4.0f)});
    tweener.update(1.0f);
    EXPECT_EQ(moved->transform().localPosition().y, 4.0f);
    EXPECT_EQ(handle->transform().localPosition().y, 0.0f);
    EXPECT_EQ(tween->rectTransform(), nullptr);
    // The name still comes from the object that carries the component, not from the transform it
    // moves.
    EXPECT_EQ(tween->tweenTargetName(), "handle (SceneObjectTween)");
}

// Builds the object from a JSON description, which works only if the component is known under its
// type name.
TEST(SceneObjectTween, TemplatesCanDeclareIt) {
    const nlohmann::json description = {{"name", "Badge"},
                                        {"components", {{{"type", "UiRect"}}, {{"type", "SceneObjectTween"}}}}};
    SceneObject* badge = engine::Templates::build(description);
    ASSERT_NE(badge, nullptr);
    auto* tween = badge->getComponent<SceneObjectTween>();
    ASSERT_NE(tween, nullptr);
    // The component finds the UiRect on its own object without being given a root transform.
    EXPECT_EQ(tween->rectTransform(), badge->getComponent<engine::UiRect>());
}
