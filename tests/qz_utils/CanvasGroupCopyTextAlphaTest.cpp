// A widget group following the alpha of a text label.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/WidgetGroup.h"
#include "qz/utils/CanvasGroupCopyTextAlpha.h"
#include "support/Frames.h"

using engine::SceneObject;
using engine::TextLabel;
using engine::WidgetGroup;
using QZ::CanvasGroupCopyTextAlpha;

// Builds small object trees holding a label, one or more widget groups and the copier, then runs
// frames and reads the alphas back. The copier is handed no references: the tests read its
// textLabel and group fields after a frame to see what it found. A group's alpha stays at 1 until
// something is copied into it, so 1 marks a group left alone.
TEST(CanvasGroupCopyTextAlpha, NearestGroupOnTheObjectOrAboveFollowsTheLabelEveryFrame) {
    SceneObject* top = SceneObject::create("top");
    auto* farGroup = top->addComponent<WidgetGroup>();
    SceneObject* middle = SceneObject::create("middle", top);
    auto* nearGroup = middle->addComponent<WidgetGroup>();
    SceneObject* labelObject = SceneObject::create("label", middle);
    auto* label = labelObject->addComponent<TextLabel>();
    auto* copier = labelObject->addComponent<CanvasGroupCopyTextAlpha>();

    label->color({1, 1, 1, 0.25f});
    testing_support::runFrame();
    EXPECT_EQ(copier->textLabel, label);
    EXPECT_EQ(copier->group, nearGroup);
    EXPECT_FLOAT_EQ(nearGroup->alpha(), 0.25f);
    // The outer group keeps 1, so the search stops at the first group above the label.
    EXPECT_FLOAT_EQ(farGroup->alpha(), 1.0f);

    label->color({1, 1, 1, 0.75f});
    testing_support::runFrame();
    EXPECT_FLOAT_EQ(nearGroup->alpha(), 0.75f);

    // A group on the label's own object comes first.
    SceneObject* own = SceneObject::create("own", top);
    // This object sits under top, so farGroup is also in reach and must lose to the group beside
    // the label.
    auto* ownGroup = own->addComponent<WidgetGroup>();
    auto* ownLabel = own->addComponent<TextLabel>();
    own->addComponent<CanvasGroupCopyTextAlpha>();
    ownLabel->color({1, 1, 1, 0.5f});
    testing_support::runFrame();
    EXPECT_FLOAT_EQ(ownGroup->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(farGroup->alpha(), 1.0f);
}

TEST(CanvasGroupCopyTextAlpha, WithoutAGroupAnywhereItDoesNothing) {
    SceneObject* root = SceneObject::create("root");
    SceneObject* child = SceneObject::create("child", root);
    child->addComponent<TextLabel>()->color({1, 1, 1, 0.1f});
    auto* copier = child->addComponent<CanvasGroupCopyTextAlpha>();
    // Two frames, so the missing group is also met again after the first update.
    testing_support::runFrames(2);
    EXPECT_EQ(copier->group, nullptr);
    EXPECT_NE(copier->textLabel, nullptr);

    // No label either: also nothing.
    SceneObject* bare = SceneObject::create("bare");
    // Here the group exists and the label is missing, so there is no alpha to copy.
    auto* group = bare->addComponent<WidgetGroup>();
    bare->addComponent<CanvasGroupCopyTextAlpha>();
    testing_support::runFrame();
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
}
