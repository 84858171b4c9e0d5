/*
 * Builds object trees from JSON descriptions. Templates::load reads and caches a description, and
 * build walks it with buildObject, which creates each object, sets its transform, makes its
 * components through the ComponentRegistry factories and then descends into the children. A
 * reference to another template goes through buildFromTemplateRef and back into buildObject. The
 * walk lies between beginBuild and endBuild, so components attached during it get onCreate after
 * their fields are read and the whole tree exists.
 */
#include "engine/core/Templates.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Component.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneGraph.h"
#include "engine/core/SceneObject.h"
#include "engine/storage/DataFolders.h"

namespace engine {
namespace {

// Built on first use, so types can be registered during static initialisation in any order.
std::map<std::string, ComponentRegistry::Factory>& factories() {
    static std::map<std::string, ComponentRegistry::Factory> f;
    return f;
}

// Holds successfully parsed files for the life of the process; callers share one read-only copy,
// so a file changed on disk is not read again.
std::map<std::string, std::shared_ptr<const nlohmann::json>>& cache() {
    static std::map<std::string, std::shared_ptr<const nlohmann::json>> c;
    return c;
}

SceneObject* buildObject(const nlohmann::json& d, SceneObject* parent, int depth);

SceneObject* buildFromTemplateRef(const nlohmann::json& d, SceneObject* parent, int depth) {
    auto nested = Templates::load(d["template"].get<std::string>());
    if (!nested) return nullptr;
    // The reference can override the name, active flag and position of the nested root. Its other
    // fields, such as scale, components or children, are not read.
    SceneObject* o = buildObject(*nested, parent, depth + 1);
    if (o && d.contains("name") && d["name"].is_string()) o->name(d["name"].get<std::string>());
    if (o && d.contains("active") && d["active"].is_boolean()) o->setActive(d["active"].get<bool>());
    if (o && d.contains("position")) o->transform().localPosition(json_fields::vec3(d, "position", {}));
    return o;
}

SceneObject* buildObject(const nlohmann::json& d, SceneObject* parent, int depth) {
    if (!d.is_object()) {
        Log::error("Template object is not a JSON object");
        return nullptr;
    }
    // Children and template references each add one level. A template whose child refers back to
    // itself goes 0, 1, 2 and so on, and is cut off at 65; the objects built up to there remain.
    if (depth > 64) {
        Log::error("Template nesting is too deep (a template that includes itself?)");
        return nullptr;
    }
    if (d.contains("template") && d["template"].is_string()) return buildFromTemplateRef(d, parent, depth);

    SceneObject* o = SceneObject::create(json_fields::text(d, "name", "Object"), parent);
    if (d.contains("active") && d["active"].is_boolean()) o->setActive(d["active"].get<bool>());
    if (d.contains("layer") && d["layer"].is_number_integer()) o->layer(d["layer"].get<int>());
    Transform& t = o->transform();
    if (d.contains("position")) t.localPosition(json_fields::vec3(d, "position", {}));
    if (d.contains("scale")) t.localScale(json_fields::vec3(d, "scale", {1, 1, 1}));
    if (d.contains("rotation")) {
        const auto& r = d["rotation"];
        // Four numbers are a quaternion stored x, y, z, w, while the constructor takes w first:
        // [0, 0, 0, 1] becomes quat(1, 0, 0, 0), no rotation. Anything else is read as Euler
        // angles.
        if (r.is_array() && r.size() == 4 && r[0].is_number() && r[1].is_number() && r[2].is_number() &&
            r[3].is_number())
            t.localRotation(glm::quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
        else t.localEulerAngles(json_fields::vec3(d, "rotation", {}));
    }
    if (d.contains("components") && d["components"].is_array()) {
        for (const auto& c : d["components"]) {
            // An entry that is not an object gets an empty type name and normally ends in the
            // unknown type message.
            const std::string type = c.is_object() ? json_fields::text(c, "type", "") : std::string();
            Component* component = ComponentRegistry::create(type, *o);
            if (!component) {
                Log::error("Unknown component type \"" + type + "\" on object " + o->name());
                continue;
            }
            // A field of the wrong kind is the template's fault, not the app's: the component keeps
            // what it had read so far and its defaults for the rest.
            try {
                component->readFields(c);
            } catch (const std::exception& e) {
                Log::error("Component " + type + " on object " + o->name() + " has a field it cannot read: " + e.what());
            }
        }
    }
    // Children come after the parent's components, so the parent's creation hooks are queued
    // first. A child that cannot be built is left out and its siblings go on.
    if (d.contains("children") && d["children"].is_array())
        for (const auto& child : d["children"]) buildObject(child, o, depth + 1);
    return o;
}

}  // namespace

// Adding a name again replaces the earlier factory.
bool ComponentRegistry::add(const std::string& typeName, Factory factory) {
    factories()[typeName] = std::move(factory);
    return true;
}

Component* ComponentRegistry::create(const std::string& typeName, SceneObject& owner) {
    auto it = factories().find(typeName);
    return it == factories().end() ? nullptr : it->second(owner);
}

bool ComponentRegistry::has(const std::string& typeName) { return factories().count(typeName) > 0; }

std::string Templates::filePath(const std::string& path) {
    return DataFolders::join(DataFolders::shipped(), path + ".json");
}

// Failures are not cached, so a missing or broken file is tried and logged again on the next call.
// The path has no extension: "Scenes/Main" reads Scenes/Main.json in the shipped folder.
std::shared_ptr<const nlohmann::json> Templates::load(const std::string& path) {
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    // Matches two dots anywhere, so a name such as "a..b" is refused as well.
    if (path.find("..") != std::string::npos) {
        Log::error("Template path leaves the resources folder: " + path);
        return nullptr;
    }
    std::ifstream in(filePath(path));
    if (!in) {
        Log::error("Template not found: " + path);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions off gives a discarded value on bad text, which the next check
    // catches.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::error("Template is not valid JSON: " + path);
        return nullptr;
    }
    auto shared = std::make_shared<const nlohmann::json>(std::move(parsed));
    cache()[path] = shared;
    return shared;
}

SceneObject* Templates::build(const nlohmann::json& description, SceneObject* parent) {
    SceneGraph::beginBuild();
    SceneObject* root = nullptr;
    try {
        root = buildObject(description, parent, 0);
    } catch (const std::exception& e) {
        // Every field is read with its kind checked; this only keeps a reader that was missed from
        // taking the app down with a template.
        Log::error(std::string("Template cannot be built: ") + e.what());
    }
    // Must run for every beginBuild, which is why the exception is caught above: a depth left
    // raised would hold back all later creation hooks. After an exception root is null, but
    // objects already created stay in the scene.
    SceneGraph::endBuild();
    return root;
}

SceneObject* Templates::instantiate(const std::string& path, SceneObject* parent) {
    auto description = load(path);
    if (!description) return nullptr;
    return build(*description, parent);
}

}  // namespace engine
