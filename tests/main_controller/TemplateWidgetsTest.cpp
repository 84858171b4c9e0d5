// The widgets one layer finds by name in another's screen template: every template holds what
// its table names, shown where it must be, and a template that lost one says so when it is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/TemplateWidgets.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "screens_support/AppFixture.h"

using namespace app_testing;

namespace {

class TemplateWidgets : public AppTest {};

TEST_F(TemplateWidgets, EveryScreenTemplateHoldsTheWidgetsOthersFindInIt) {
    const std::filesystem::path screens = std::filesystem::path(ORMALINE_SOURCE_DIR) / "resources" / "Screens";
    int withTable = 0;
    for (const auto& entry : std::filesystem::directory_iterator(screens)) {
        if (entry.path().extension() != ".json") continue;
        const std::string path = "Screens/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        const auto table = widgetsFoundElsewhere(path);
        if (!table.empty()) ++withTable;
        const auto description = engine::Templates::load(path);
        ASSERT_TRUE(description);
        engine::SceneObject* root = engine::Templates::build(*description);
        ASSERT_TRUE(root);
        EXPECT_EQ(checkTemplateWidgets(*root, path, table), std::vector<std::string>{});
        engine::SceneObject::destroy(root);
    }
    // The HUD's two templates, which the world looks into.
    EXPECT_EQ(withTable, 2);
}

// The template as it stands, with one object taken out or hidden.
nlohmann::json edited(const nlohmann::json& node, const std::string& name, bool remove) {
    nlohmann::json copy = node;
    if (copy.contains("children")) {
        nlohmann::json children = nlohmann::json::array();
        for (const auto& child : copy["children"]) {
            if (child.value("name", "") == name && remove) continue;
            nlohmann::json kept = edited(child, name, remove);
            if (kept.value("name", "") == name) kept["active"] = false;
            children.push_back(kept);
        }
        copy["children"] = children;
    }
    return copy;
}

TEST_F(TemplateWidgets, AMissingOrHiddenWidgetIsNamedInTheLog) {
    struct Case {
        std::string name;
        bool remove;
        std::string line;
    };
    const Case cases[] = {
        {"ButtonReorient", true, "ScreenGameplay: the template lacks \"ButtonReorient\""},
        {"ButtonReorient", false, "ScreenGameplay: the template holds \"ButtonReorient\" hidden; it must start shown"},
        // Hiding the container hides what it holds.
        {"ReorientContainer", false,
         "ScreenGameplay: the template holds \"ButtonReorientPosition\" hidden; it must start shown"},
    };
    const auto description = engine::Templates::load(std::string(Manifest::Screen::ScreenGameplay));
    ASSERT_TRUE(description);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.remove ? " removed" : " hidden"));
        log->clear();
        engine::SceneObject* root = engine::Templates::build(edited(*description, c.name, c.remove));
        ASSERT_TRUE(root);
        const std::vector<std::string> missing =
            checkTemplateWidgets(*root, "ScreenGameplay", HudWidgets::SCREEN_GAMEPLAY);
        EXPECT_FALSE(missing.empty());
        EXPECT_EQ(log->count(c.line), 1u);
        engine::SceneObject::destroy(root);
    }
}

}  // namespace
