#pragma once
// Templates: object trees stored as JSON under the resources folder ("Screens/ScreenSplash" is
// resources/Screens/ScreenSplash.json). An object is
//   {"name": "...", "active": true, "layer": 0,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w], "scale": [x, y, z],
//    "components": [{"type": "RegisteredName", ...fields}], "children": [...],
//    "template": "Prefabs/Other" (instead of the fields above: that template's tree)}
// Components register themselves by type name with ENGINE_COMPONENT(Type).
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

class Component;
class SceneObject;

class ComponentRegistry {
public:
    using Factory = std::function<Component*(SceneObject&)>;
    static bool add(const std::string& typeName, Factory factory);
    // The new component, or nullptr for a name never registered.
    static Component* create(const std::string& typeName, SceneObject& owner);
    static bool has(const std::string& typeName);
};

class Templates {
public:
    // Builds a new tree from the template at path under parent (a root of the active scene when
    // none); creation hooks run once the whole tree exists. Logs and returns nullptr when the
    // template is missing or malformed.
    static SceneObject* instantiate(const std::string& path, SceneObject* parent = nullptr);
    // Builds a tree from an object description already in memory.
    static SceneObject* build(const nlohmann::json& description, SceneObject* parent = nullptr);
    // The parsed template, cached by path; nullptr (and a log line) when missing or malformed.
    static std::shared_ptr<const nlohmann::json> load(const std::string& path);
    static std::string filePath(const std::string& path);

    // How a template file is named outside the resources folder, where a name alone does not say
    // what a file holds: an asset bundle stores the template "Prefabs/Cube" as the entry
    // "Prefabs/Cube.template.json" (below its assets folder).
    static constexpr std::string_view fileExtension = ".template.json";
};

}  // namespace engine

#define ENGINE_COMPONENT_NAMED(Type, Name)                                         \
    static const bool engine_registered_##Type = ::engine::ComponentRegistry::add( \
        Name, [](::engine::SceneObject& owner) -> ::engine::Component* { return owner.addComponent<Type>(); })
#define ENGINE_COMPONENT(Type) ENGINE_COMPONENT_NAMED(Type, #Type)
