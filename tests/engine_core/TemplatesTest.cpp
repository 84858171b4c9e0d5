// Templates: JSON trees under the resources folder, instantiated with their registered components.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/storage/DataFolders.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// The labels in the order the creation hooks ran, shared by all markers in this file; SetUp
// empties it so that each test counts from nothing.
std::vector<std::string> creations;

// A component that records what the template loader does to it. It stores its label when the hook
// runs, so the label is right only if readFields came first.
class Marker : public Component {
public:
    std::string label;
    int weight = 0;
    bool sawChildOnCreate = false;
    // A missing key gives the default, but value() throws when the key is there with another type.
    // The label is read first, so a bad label leaves weight at 0 even if its own field is fine.
    void readFields(const nlohmann::json& fields) override {
        label = fields.value("label", "");
        weight = fields.value("weight", 0);
    }

protected:
    void onCreate() override {
        creations.push_back(label);
        // The whole tree exists when creation hooks run.
        sawChildOnCreate = sceneObject().findPath("frame/outline") != nullptr;
    }
};
// The templates below ask for this class by the text "Marker" in their "type" field.
ENGINE_COMPONENT(Marker);

class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Template paths such as Prefabs/Photo are looked up below this folder, so it has to be
        // set before a test instantiates anything.
        DataFolders::shipped(dir.path());
        log = CaptureLogSink::attach();
        creations.clear();
    }
    testing_support::TempDir dir;
    std::shared_ptr<CaptureLogSink> log;
};

}  // namespace

TEST_F(TemplatesTest, BuildsNestedChildrenWithFieldsThenRunsCreationHooks) {
    dir.write("Prefabs/Photo.json", R"({
      "name": "Photo", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [{"type": "Marker", "label": "root", "weight": 7}],
      "children": [
        {"name": "frame", "active": false, "children": [
          {"name": "outline", "components": [{"type": "Marker", "label": "outline"}]}]},
        {"name": "pin", "template": "Prefabs/Pin", "position": [0, 5, 0]}
      ]})");
    // Photo.json refers to this file, but the order of writing does not matter: the reference is
    // followed only when Photo is instantiated.
    dir.write("Prefabs/Pin.json", R"({"name": "PinRoot", "components": [{"type": "Marker", "label": "pin"}]})");

    SceneObject* photo = Templates::instantiate("Prefabs/Photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->name(), "Photo");
    EXPECT_EQ(photo->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(photo->transform().localScale(), glm::vec3(2, 2, 2));
    auto* marker = photo->getComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->weight, 7);
    EXPECT_TRUE(marker->sawChildOnCreate);
    EXPECT_FALSE(photo->findPath("frame")->activeSelf());
    ASSERT_NE(photo->findPath("frame/outline"), nullptr);
    SceneObject* pin = photo->findPath("pin");
    ASSERT_NE(pin, nullptr) << "a nested template takes the name given where it is used";
    // The position comes from the entry in Photo.json that uses the template, as Pin.json gives
    // none.
    EXPECT_EQ(pin->transform().localPosition(), glm::vec3(0, 5, 0));
    // Parents come before their children, and siblings follow the order of the file. The outline
    // is listed although its parent frame is inactive, so being inactive does not hold back the
    // creation hook.
    EXPECT_EQ(creations, (std::vector<std::string>{"root", "outline", "pin"}));

    // A second instance is a new tree from the cached template.
    SceneObject* again = Templates::instantiate("Prefabs/Photo");
    EXPECT_NE(again, photo);
    // Three markers for each instance, two instances: the hooks ran again for the second tree.
    EXPECT_EQ(creations.size(), 6u);
}

TEST_F(TemplatesTest, UnknownComponentTypeIsNamedInTheLogAndTheObjectIsStillBuilt) {
    dir.write("Prefabs/Odd.json", R"({"name": "Odd", "components": [
        {"type": "NoSuchThing"}, {"type": "Marker", "label": "kept"}],
        "children": [{"name": "child"}]})");
    SceneObject* odd = Templates::instantiate("Prefabs/Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(log->contains("NoSuchThing"));
    // This component stands after the unknown one in the list, so the unknown type is skipped and
    // does not end the reading.
    EXPECT_NE(odd->getComponent<Marker>(), nullptr);
    EXPECT_NE(odd->findPath("child"), nullptr);
}

TEST_F(TemplatesTest, MissingOrMalformedTemplateIsNamedInTheLogAndGivesNothing) {
    dir.write("Prefabs/Broken.json", R"({"name": "Broken", "children": [)");
    dir.write("Prefabs/List.json", R"([1, 2, 3])");
    // Four ways to fail: no such file, JSON that breaks off inside an array, valid JSON that is a
    // list and not an object, and a path leading out of the folder.
    for (const char* path : {"Prefabs/Missing", "Prefabs/Broken", "Prefabs/List", "../outside"}) {
        // Emptied for each path, so that a message about an earlier one cannot satisfy the check.
        log->clear();
        EXPECT_EQ(Templates::instantiate(path), nullptr) << path;
        EXPECT_TRUE(log->contains(path)) << path;
    }
}

TEST_F(TemplatesTest, TemplateThatIncludesItselfStops) {
    dir.write("Prefabs/Loop.json", R"({"name": "Loop", "children": [{"template": "Prefabs/Loop"}]})");
    SceneObject* loop = Templates::instantiate("Prefabs/Loop");
    // The nesting is cut off with a log line, and the caller still gets the outermost object, not
    // null.
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(log->contains("too deep"));
}

// Found by fuzzing: a name, a type or a component field of the wrong kind threw out of the build.
TEST_F(TemplatesTest, FieldsOfTheWrongKindAreLoggedAndTheTreeIsStillBuilt) {
    const auto description = nlohmann::json::parse(R"({"name": ["not", "a", "name"],
        "components": [{"type": "Marker", "label": 5, "weight": 2}, {"type": [1]}],
        "children": [{"name": {"x": 1}, "rotation": ["a", 1, 2, 3]}]})");
    // Declared outside because EXPECT_NO_THROW puts its statement in a block of its own; a
    // variable declared there would be gone afterwards.
    SceneObject* built = nullptr;
    EXPECT_NO_THROW(built = Templates::build(description));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->name(), "Object");
    // Reading label 5 as text throws inside readFields, yet the component stays on the object with
    // its defaults.
    EXPECT_NE(built->getComponent<Marker>(), nullptr);
    EXPECT_TRUE(log->contains("Component Marker on object Object has a field it cannot read"));
    // A type that is not text is reported as an empty name.
    EXPECT_TRUE(log->contains("Unknown component type \"\""));
    ASSERT_EQ(built->transform().childCount(), 1u);
}
