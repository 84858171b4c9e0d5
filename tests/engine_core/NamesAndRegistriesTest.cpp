// Enumeration names both ways, template fields that name one member, and the registries of live
// objects the renderer, the UI and the ray casts walk.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/JsonFields.h"
#include "engine/core/LiveRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace {

// Numbers with gaps and a member on a negative value, as fixed wire values tend to be.
enum class Light : int { Off = -1, Dim = 3, Bright = 4, Blinding = 10 };

// A template's fields, whether the reader accepts them, and the value read.
struct FieldCase {
    const char* fields;
    // What json_fields::named must return. A missing field counts as accepted, so true does not
    // mean the value was changed.
    bool accepted;
    // What the variable must hold after the call. For a refused field this is the value the loop
    // started it with: Dim in the first test, Off in the second.
    Light after;
};

}  // namespace

// Both lookups in the tests below, name to value and value to name, work from this list, so it has
// to come before their first use, which includes static_assert.
ENGINE_ENUM_NAMES(Light, Off, Dim, Bright, Blinding);

using namespace engine;

TEST(EnumNames, NamesFollowTheMembersWhateverTheirNumbers) {
    struct Case {
        Light value;
        const char* name;
    };
    const Case cases[] = {
        {Light::Off, "Off"}, {Light::Dim, "Dim"}, {Light::Bright, "Bright"}, {Light::Blinding, "Blinding"}};
    for (const Case& c : cases) {
        EXPECT_EQ(enumName(c.value), c.name);
        // Handed on as a C string: the name must end right after its last letter.
        EXPECT_STREQ(enumNameOr(c.value, "Unknown"), c.name);
        EXPECT_EQ(findEnumByName<Light>(c.name), c.value);
    }
    EXPECT_EQ(EnumNames<Light>::typeName, "Light");
    // The count is of members, not of the numbers they span: -1 to 10 covers twelve numbers, and
    // four of them have names.
    EXPECT_EQ(EnumNames<Light>::members.size(), 4u);
}

TEST(EnumNames, ValuesWithoutANameAndUnknownNames) {
    // 7 falls in the gap between Bright (4) and Blinding (10). The enumeration has int as its
    // fixed underlying type, so the cast is well defined and keeps the 7.
    const auto stray = static_cast<Light>(7);
    EXPECT_EQ(findEnumName(stray), std::nullopt);
    EXPECT_EQ(enumName(stray), "7") << "a value outside the enumeration prints as its number";
    EXPECT_STREQ(enumNameOr(stray, "Unknown"), "Unknown");
    // Near misses, each of which a looser match would take: wrong case, a trailing space, a mere
    // beginning of "Dim", two names with their comma, and a trailing line break.
    for (const char* name : {"", "dim", "Dim ", "Di", "Off, Dim", "Blinding\n"})
        EXPECT_EQ(findEnumByName<Light>(name), std::nullopt) << '"' << name << '"';
}

TEST(EnumNames, TablesAreConstantExpressions) {
    // A table that could not be read at compile time would stop the build here, not fail a run.
    // The 0 further down lies in the gap between Off (-1) and Dim (3).
    static_assert(findEnumByName<Light>("Bright") == Light::Bright);
    static_assert(*findEnumName(Light::Blinding) == "Blinding");
    static_assert(!findEnumName(static_cast<Light>(0)).has_value());
}

TEST(TemplateNameFields, AKnownNameSetsTheValueAnythingElseKeepsIt) {
    const FieldCase cases[] = {
        {R"({"light": "Bright"})", true, Light::Bright},
        {R"({"light": "Off"})", true, Light::Off},
        {R"({})", true, Light::Dim},  // nothing asked: no fault, nothing changed
        {R"({"light": "bright"})", false, Light::Dim},
        {R"({"light": ""})", false, Light::Dim},
        {R"({"light": 4})", false, Light::Dim},
        {R"({"light": null})", false, Light::Dim},
        {R"({"light": ["Bright"]})", false, Light::Dim},
    };
    for (const FieldCase& c : cases) {
        // Starts afresh at Dim for each case. The accepted names are Bright and Off, so a field
        // that was read and one that was left alone give different results.
        Light value = Light::Dim;
        EXPECT_EQ(json_fields::named(nlohmann::json::parse(c.fields), "light", value), c.accepted) << c.fields;
        EXPECT_EQ(value, c.after) << c.fields;
    }
}

TEST(TemplateNameFields, OnlyTheAllowedMembersMayBeNamed) {
    // The array behind a named initializer_list lives as long as the variable, so the list can be
    // passed on every turn of the loop.
    const std::initializer_list<Light> allowed = {Light::Dim, Light::Bright};
    const FieldCase cases[] = {
        {R"({"light": "Bright"})", true, Light::Bright},
        {R"({"light": "Blinding"})", false, Light::Off},  // a member, but not one a template may ask for
        {R"({"light": "Dusk"})", false, Light::Off},
        {R"({})", true, Light::Off},  // the value it has stays, allowed or not
    };
    for (const FieldCase& c : cases) {
        // Off is itself outside the allowed list. The empty object is still accepted, which shows
        // that the list limits what a field may name and not what the variable already holds.
        Light value = Light::Off;
        EXPECT_EQ(json_fields::named(nlohmann::json::parse(c.fields), "light", value, allowed), c.accepted) << c.fields;
        EXPECT_EQ(value, c.after) << c.fields;
    }
}

TEST(TemplateNameFields, ComponentsReportNamesTheyDoNotKnow) {
    // Attached before the build, because the messages checked below are logged while the
    // components read their fields.
    auto log = CaptureLogSink::attach();
    SceneObject* root = Templates::build(nlohmann::json::parse(R"({
        "name": "rig", "components": [{"type": "Camera", "clearFlags": "Sky"}],
        "children": [
          {"name": "feed", "components": [{"type": "MeshRenderer", "mesh": "Disc", "material": "CameraBackground"}]},
          {"name": "glass", "components": [{"type": "MeshRenderer", "mesh": 3, "material": "Transparent"}]}]})"));
    ASSERT_NE(root, nullptr);
    // "Sky" is refused, as the log check confirms, so Skybox is what the camera has without the
    // field and not a match on the first letters.
    EXPECT_EQ(root->getComponent<Camera>()->clearFlags(), CameraClearFlags::Skybox);
    EXPECT_TRUE(log->contains("Camera: unknown clearFlags \"Sky\""));

    auto* feed = root->findPath("feed")->getComponent<MeshRenderer>();
    // A refused field does not hold back its neighbour: Disc is applied although the material is
    // turned down, and on glass Transparent is applied although the mesh is.
    EXPECT_EQ(feed->mesh(), MeshKind::Disc);
    EXPECT_EQ(feed->material()->kind(), MaterialKind::Opaque) << "the camera image's material is not for templates";
    EXPECT_TRUE(log->contains("MeshRenderer on feed: unknown material \"CameraBackground\""));

    auto* glass = root->findPath("glass")->getComponent<MeshRenderer>();
    EXPECT_EQ(glass->mesh(), MeshKind::Quad);
    EXPECT_EQ(glass->material()->kind(), MaterialKind::Transparent);
    EXPECT_TRUE(log->contains("MeshRenderer on glass: unknown mesh 3"));
}

namespace {

struct Probe {
    // Only the default constructor registers the address, while the destructor takes it out. The
    // test therefore makes each probe in place and copies none.
    Probe() { LiveRegistry<Probe>::add(this); }
    ~Probe() { LiveRegistry<Probe>::remove(this); }
};

}  // namespace

TEST(LiveRegistry, HoldsTheLiveObjectsInCreationOrder) {
    using Probes = LiveRegistry<Probe>;
    // The registry is reached through static functions, so a probe still alive from elsewhere
    // would show here and upset the exact lists below.
    EXPECT_TRUE(Probes::all().empty());
    auto first = std::make_unique<Probe>();
    auto second = std::make_unique<Probe>();
    std::optional<Probe> third;
    // This probe lives inside the optional and not on the heap, so the address registered is that
    // of the optional's content, &*third.
    third.emplace();
    EXPECT_EQ(Probes::all(), (std::vector<Probe*>{first.get(), second.get(), &*third}));
    second.reset();
    EXPECT_EQ(Probes::all(), (std::vector<Probe*>{first.get(), &*third})) << "the others keep their order";
    third.reset();
    first.reset();
    EXPECT_TRUE(Probes::all().empty());
}
