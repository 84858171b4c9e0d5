// The ready-made animations: what they prepare, where each step ends and when, and the value
// the caller's callback sees.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/TweenUtils.h"
#include "qz/tween/Tweener.h"

using namespace QZ::Tween;
using engine::SceneObject;

namespace {

struct Fixture {
    SceneObject* object = SceneObject::create("badge");
    SceneObjectTween* target = object->addComponent<SceneObjectTween>();
    Tweener tweener;
};

}  // namespace

TEST(TweenUtils, BouncesPrepareTheObjectOvershootAndSettle) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TweenStep>(SceneObjectTween*, Tweener&)> start;
        glm::vec3 preparedScale;
        float secondStep;  // seconds
        float finalScale;
    };
    const std::vector<Case> cases = {
        {"bounce in",
         [](auto* t, auto& w) { return TweenUtils::easeBounceIn(t, w); },
         {0.01f, 0.1f, 0.1f},
         0.15f,
         1.0f},
        {"bounce out", [](auto* t, auto& w) { return TweenUtils::easeBounceOut(t, w); }, {1, 1, 1}, 0.15f, 0.1f},
        {"elastic bounce in",
         [](auto* t, auto& w) { return TweenUtils::easeElasticBounceIn(t, w); },
         {0.1f, 2, 3},
         0.5f,
         1.0f},
        {"rock bounce in",
         [](auto* t, auto& w) { return TweenUtils::easeRockBounceIn(t, w, -20.0f); },
         {0.1f, 2, 3},
         0.15f,
         1.0f},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.object->setActive(false);
        f.object->transform().localScale({5, 2, 3});
        f.object->transform().localEulerAngles({0, 0, 40});
        bool done = false;
        c.start(f.target, f.tweener)->onComplete([&] { done = true; });
        EXPECT_TRUE(f.object->activeSelf()) << c.name;
        EXPECT_EQ(f.object->transform().localScale(), c.preparedScale) << c.name;

        // The step that finishes in a frame hands the whole frame to the next one, so the frames
        // here stop just short of each end.
        f.tweener.update(0.1499f);
        EXPECT_NEAR(f.target->scaleX(), 1.1f, 1e-4f) << c.name;
        EXPECT_NEAR(f.target->scaleZ(), 1.1f, 1e-4f) << c.name;
        f.tweener.update(c.secondStep / 2.0f);
        EXPECT_FALSE(done) << c.name;
        f.tweener.update(c.secondStep / 2.0f);
        EXPECT_TRUE(done) << c.name;
        EXPECT_EQ(f.object->transform().localScale(), glm::vec3(c.finalScale)) << c.name;
    }
}

TEST(TweenUtils, RocksTiltOnTheWayAndComeBackStraight) {
    Fixture f;
    f.object->transform().localEulerAngles({0, 0, 40});
    TweenUtils::easeRockBounceIn(f.target, f.tweener, -20.0f);
    EXPECT_NEAR(f.object->transform().eulerAngles().z, 0.0f, 1e-3f);  // straightened first
    f.tweener.update(0.1499f);
    EXPECT_NEAR(f.target->rotationZ(), -20.0f, 1e-3f);
    f.tweener.update(0.075f);
    // On the way back from -20 to 0, not round through 340; the second step received the whole
    // frame that ended the first.
    EXPECT_NEAR(f.target->rotationZ(), Ease::In(0.075f, -20.0f, 20.0f, 0.15f), 1e-3f);
    f.tweener.update(0.075f);
    EXPECT_NEAR(f.target->rotationZ(), 0.0f, 1e-3f);

    // Out: no preparation at all; ends small and still active.
    Fixture g;
    g.object->transform().localScale({0.5f, 0.5f, 0.5f});
    bool done = false;
    TweenUtils::easeRockBounceOut(g.target, g.tweener, 15.0f, 0.25f)->onComplete([&] { done = true; });
    EXPECT_EQ(g.target->scale(), 0.5f);
    g.tweener.update(0.125f);  // within the delay
    EXPECT_EQ(g.target->scale(), 0.5f);
    g.tweener.update(0.125f);  // the delay runs out and this frame animates with its whole 0.125 s
    g.tweener.update(0.0249f);
    EXPECT_NEAR(g.target->scale(), 1.1f, 1e-4f);
    EXPECT_NEAR(g.target->rotationZ(), 15.0f, 1e-2f);
    g.tweener.update(0.1001f);
    EXPECT_FALSE(done);
    g.tweener.update(0.05f);
    EXPECT_TRUE(done);
    EXPECT_NEAR(g.target->scale(), 0.1f, 1e-5f);
    EXPECT_NEAR(g.target->rotationZ(), 0.0f, 1e-3f);
    EXPECT_TRUE(g.object->activeSelf());
}

TEST(TweenUtils, WithoutInitTheObjectIsLeftAsItIsAndTheDelayApplies) {
    Fixture f;
    f.object->setActive(false);
    f.object->transform().localScale({0.5f, 0.5f, 0.5f});
    TweenUtils::easeBounceIn(f.target, f.tweener, false, 0.3f);
    EXPECT_FALSE(f.object->activeSelf());
    f.tweener.update(0.29f);
    EXPECT_EQ(f.target->scale(), 0.5f);
    f.tweener.update(0.075f);  // 0.01 s of delay left: the step then starts with all 0.075 s
    EXPECT_NEAR(f.target->scale(), Ease::Out(0.075f, 0.5f, 0.6f, 0.15f), 1e-5f);

    // A new animation on the same thread replaces the running one.
    TweenUtils::easeBounceOut(f.target, f.tweener, false);
    f.tweener.update(0.1f);
    f.tweener.update(0.1f);
    f.tweener.update(0.1f);
    EXPECT_NEAR(f.target->scale(), 0.1f, 1e-5f);
}

TEST(TweenUtils, SlidesAndSlamMoveTheWorldPosition) {
    Fixture f;
    SceneObject* parent = SceneObject::create("holder");
    parent->transform().localPosition({100, 0, 0});
    f.object->transform().setParent(&parent->transform(), false);
    f.object->transform().localPosition({1, 2, 3});  // world (101, 2, 3)
    f.object->setActive(false);

    TweenUtils::easeSlideIn(f.target, f.tweener, -50.0f, 10.0f);
    EXPECT_TRUE(f.object->activeSelf());
    EXPECT_EQ(f.object->transform().position(), glm::vec3(-50, 10, 0));
    f.tweener.update(0.25f);
    EXPECT_NEAR(f.target->worldX(), Ease::Out(0.25f, -50.0f, 151.0f, 0.5f), 1e-3f);
    f.tweener.update(0.25f);
    EXPECT_NEAR(f.target->worldX(), 101.0f, 1e-3f);
    EXPECT_NEAR(f.target->worldY(), 2.0f, 1e-3f);

    TweenUtils::easeSlideOut(f.target, f.tweener, 0.0f, -20.0f);
    f.tweener.update(0.5f);
    EXPECT_NEAR(f.target->worldX(), 0.0f, 1e-3f);
    EXPECT_NEAR(f.target->worldY(), -20.0f, 1e-3f);

    // The step that finishes in a frame hands the whole frame to the next one, so each frame
    // here ends just after a step does and the next one has barely begun.
    bool done = false;
    TweenUtils::easeSlamIn(f.target, f.tweener, 100.0f, -20.0f)->onComplete([&] { done = true; });
    f.tweener.update(0.2999f);
    f.tweener.update(0.0002f);
    EXPECT_NEAR(f.target->worldX(), 100.0f, 0.05f);
    f.tweener.update(0.1497f);
    f.tweener.update(0.0002f);
    EXPECT_NEAR(f.target->worldX(), 85.0f, 0.05f);  // back by 15 % of the travel
    EXPECT_NEAR(f.target->worldY(), -20.0f, 1e-3f);
    EXPECT_FALSE(done);
    f.tweener.update(0.15f);
    EXPECT_NEAR(f.target->worldX(), 100.0f, 1e-3f);
    EXPECT_TRUE(done);
}

TEST(TweenUtils, JiggleSwingsBothWaysOnItsOwnThreadAndReturnsToTheStartAngle) {
    Fixture f;
    f.target->rotation(30.0f);
    const float m = 2.0f;
    std::vector<float> ends;
    auto step = TweenUtils::jiggleRotation(f.target, f.tweener, m);
    TweenUtils::easeBounceOut(f.target, f.tweener);  // thread "": runs alongside
    bool done = false;
    step->onComplete([&] { done = true; });

    const float first = std::abs(m) * 0.08f, swing = std::abs(m) * 0.16f;
    const float durations[] = {first, swing, swing, swing, swing};
    const float targets[] = {30 + 10 * m, 30 - 10 * m, 30 + 5 * m, 30 - 5 * m, 30};
    for (int i = 0; i < 5; ++i) {
        // Half way through each swing the angle lies between the previous end and this one.
        const float from = i == 0 ? 30.0f : targets[i - 1];
        // Frames end just short of each swing's end, then a tiny one finishes it and hands all of
        // itself to the next swing.
        constexpr float tiny = 2e-4f;
        const float carried = i == 0 ? 0.0f : 2.0f * tiny;
        f.tweener.update(durations[i] / 2.0f - carried);
        EXPECT_NEAR(f.target->rotation(), (from + targets[i]) / 2.0f, 0.05f) << "swing " << i;
        f.tweener.update(durations[i] / 2.0f - tiny);
        EXPECT_NEAR(f.target->rotation(), targets[i], 0.05f) << "swing " << i;
        f.tweener.update(2.0f * tiny);
    }
    EXPECT_TRUE(done);
    EXPECT_NEAR(f.target->scale(), 0.1f, 1e-5f);  // the bounce ran too
}

TEST(TweenUtils, WithoutATargetNothingIsQueuedAndALineIsLogged) {
    auto log = engine::CaptureLogSink::attach();
    Tweener tweener;
    EXPECT_EQ(TweenUtils::easeBounceIn(nullptr, tweener), nullptr);
    EXPECT_EQ(TweenUtils::jiggleRotation(nullptr, tweener, 1.0f), nullptr);
    EXPECT_TRUE(log->contains("[TweenUtils](easeBounceIn) No target."));
    EXPECT_TRUE(log->contains("[TweenUtils](jiggleRotation) No target."));
    EXPECT_FALSE(tweener.hasTween(nullptr));
}
