/*
 * Checks that creating an object by name alone gives one.
 */
#include <gtest/gtest.h>
#include "engine/core/SceneObject.h"
TEST(Smoke, CreatesObject) { EXPECT_NE(engine::SceneObject::create("a"), nullptr); }
