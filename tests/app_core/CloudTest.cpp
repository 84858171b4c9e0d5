// The blackboard: per-map defaults, independent maps, modify and toggle, typed objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "engine/core/Log.h"

using QZ::Cloud;

namespace {

// Shape has a virtual destructor and Circle derives from it, which gives the typed reads a base to
// succeed with. Unrelated shares no base with them, so reading a Circle as one has to fail.
struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {
    float radius = 2;
};
struct Unrelated {};

}  // namespace

// The blackboard is static and keeps its values between tests, so this holds only while no other
// test writes the key "never".
TEST(Cloud, KeysNeverSetReadAsEachMapsDefault) {
    EXPECT_EQ(Cloud::getString("never"), "");
    EXPECT_EQ(Cloud::getInt("never"), 0);
    EXPECT_EQ(Cloud::getFloat("never"), 0.0f);
    EXPECT_FALSE(Cloud::getBool("never"));
    EXPECT_EQ(Cloud::getObject("never"), nullptr);
    EXPECT_EQ(Cloud::getObject<Circle>("never"), nullptr);
}

TEST(Cloud, EachMapKeepsItsOwnValueForTheSameKey) {
    EXPECT_EQ(Cloud::set("k", 2.5f), 2.5f);
    EXPECT_FALSE(Cloud::getBool("k")) << "set only in the float map";
    EXPECT_EQ(Cloud::getInt("k"), 0);
    EXPECT_EQ(Cloud::set("k", true), true);
    EXPECT_EQ(Cloud::set("k", 7), 7);
    EXPECT_EQ(Cloud::set("k", "text"), "text");
    EXPECT_EQ(Cloud::getFloat("k"), 2.5f);
    EXPECT_TRUE(Cloud::getBool("k"));
    EXPECT_EQ(Cloud::getInt("k"), 7);
    EXPECT_EQ(Cloud::getString("k"), "text");
    EXPECT_EQ(Cloud::getString("K"), "") << "keys are case-sensitive";

    EXPECT_EQ(Cloud::set("k", std::string("replaced")), "replaced");
    EXPECT_EQ(Cloud::getString("k"), "replaced");
    // The cast chooses the string map. A bare nullptr is what the object test uses to empty a key
    // in the object map.
    EXPECT_EQ(Cloud::set("k", static_cast<const char*>(nullptr)), "") << "never a null string";
    EXPECT_EQ(Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, CLOUD::BOOL_FIRST_PLAY), "bool_first_play");
    EXPECT_EQ(Cloud::getString("string_preview_image"), "bool_first_play");
}

// A missing number counts as zero, so the steps run 0 + 2 = 2 and then 2 - 5 = -3. A missing flag
// counts as false, so the first toggle gives true.
TEST(Cloud, ModifyAndToggleStartFromTheDefault) {
    EXPECT_EQ(Cloud::modify("n", 2), 2);
    EXPECT_EQ(Cloud::getInt("n"), 2);
    EXPECT_EQ(Cloud::modify("n", -5), -3);
    EXPECT_FLOAT_EQ(Cloud::modify("n", 0.5f), 0.5f) << "the float map is separate";
    EXPECT_TRUE(Cloud::toggle("t"));
    EXPECT_FALSE(Cloud::toggle("t"));
    EXPECT_FALSE(Cloud::getBool("t"));
}

TEST(Cloud, ObjectsReadBackAsTheirTypeOrABaseAndAMismatchIsALoggedNone) {
    auto circle = std::make_shared<Circle>();
    EXPECT_EQ(Cloud::set("shape", circle), circle);
    EXPECT_EQ(Cloud::getObject<Circle>("shape"), circle);
    EXPECT_EQ(Cloud::getObject<Shape>("shape").get(), static_cast<Shape*>(circle.get()));
    // Asking for a const type reads the same object; constness is no mismatch.
    EXPECT_EQ(Cloud::getObject<const Circle>("shape")->radius, 2);
    EXPECT_EQ(Cloud::getObject("shape").get(), circle.get());

    // Attached after the successful reads, so the count of two below covers just the two
    // mismatched reads.
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(Cloud::getObject<Unrelated>("shape"), nullptr);
    EXPECT_EQ(Cloud::getObject<std::string>("shape"), nullptr);
    EXPECT_EQ(log->count("[Cloud](getObject) Failed cast"), 2u);
    EXPECT_TRUE(log->contains("not a std::"));

    Cloud::set("shape", nullptr);
    EXPECT_EQ(Cloud::getObject<Circle>("shape"), nullptr);
    EXPECT_EQ(log->count("[Cloud](getObject) Failed cast"), 2u) << "an emptied key is none, not a mismatch";
    // The local pointer is the sole owner again, so neither the emptied key nor the earlier reads
    // still hold a reference.
    EXPECT_EQ(circle.use_count(), 1) << "the blackboard let go of the object";
}

TEST(CloudKeys, NamesAreTheStoredStrings) {
    // Compared with literals, so changing a key's text fails here even if all code uses the
    // constant.
    EXPECT_EQ(CLOUD::BOOL_FIRST_PLAY, "bool_first_play");
    EXPECT_EQ(CLOUD::INT_HIGH_SCORE, "int_high_score");
    EXPECT_EQ(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, "bool_remote_settings_loaded");
    EXPECT_EQ(CLOUD::STRING_PREVIEW_IMAGE, "string_preview_image");
}
