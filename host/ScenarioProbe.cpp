/*
 * Answers a scripted session's questions about the running app, looking at the live state afresh
 * on each call. A tap target goes from a name or an operation to a scene object, and through
 * centreOf to a pixel. A condition goes to failing, which compares it with the screens, the scene,
 * the saved photos, the log or the files on disk. When the answer is no, both ways give a text
 * that says what was found instead.
 */
#include "host/ScenarioProbe.h"

#include <fnmatch.h>

#include <algorithm>

#include <filesystem>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/SceneGraph.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRect.h"
#include "photos/PlayerData.h"
#include "screens/ScreenBase.h"
#include "screens/ScreenManager.h"
#include "services/gallery/GalleryFiles.h"
#include "world/MapElement.h"
#include "world/PhotoElement.h"

namespace host::probe {
namespace {

// Every object of every scene, the kept ones included, inactive ones too; depth first.
void forEachObject(const std::function<void(engine::SceneObject&)>& visit) {
    // The lambda is held in a std::function so that it can call itself. A destroyed object returns
    // before its children are reached, so its whole subtree is left out.
    std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
        engine::SceneObject& object = t.sceneObject();
        if (object.isDestroyed()) return;
        visit(object);
        for (engine::Transform* child : t.children()) walk(*child);
    };
    for (const auto& scene : engine::SceneGraph::scenes())
        for (engine::Transform* root : scene->roots()) walk(*root);
}

bool onScreen(glm::vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x < engine::Screen::width() && p.y < engine::Screen::height();
}

std::optional<glm::vec2> centreOf(engine::SceneObject& object, std::string& whyNot) {
    if (auto* rect = object.getComponent<engine::UiRect>()) {
        glm::vec2 corners[4];
        rect->worldCorners(corners);
        // Opposite corners average to the centre, for a turned rectangle as well: (100, 200) and
        // (300, 260) give (200, 230). The result is used as screen pixels without going through a
        // camera.
        const glm::vec2 centre = (corners[0] + corners[2]) * 0.5f;
        if (!onScreen(centre)) {
            whyNot = "\"" + object.name() + "\" is off the screen";
            return std::nullopt;
        }
        return centre;
    }
    // A scene object: the main camera when it sees it (the AR view; other cameras such as the
    // map's may cover the whole scene from afar), else the topmost camera drawing to the screen
    // that has it within its clipping range.
    const glm::vec3 world = object.transform().position();
    std::vector<engine::Camera*> cameras = engine::Camera::allEnabled();
    // After the reversal the last enabled camera is tried first. The main camera is then put in
    // front of them all and may be in the list twice, which only repeats a test that has failed.
    std::reverse(cameras.begin(), cameras.end());
    if (engine::Camera* main = engine::Camera::main()) cameras.insert(cameras.begin(), main);
    for (engine::Camera* camera : cameras) {
        // A camera with a target texture does not draw to the screen, so its pixel would be no
        // place to tap. The culling mask has one bit for each layer: an object on layer 5 needs
        // bit 5 set.
        if (camera->targetTexture() || !((camera->cullingMask() >> object.layer()) & 1u)) continue;
        if (!camera->sceneObject().activeInHierarchy()) continue;
        const glm::vec3 p = camera->worldToScreenPoint(world);
        // The depth is tested along with the pixel because a point outside the clipping range can
        // still project to a position within the screen's edges.
        if (p.z >= camera->nearClip() && p.z <= camera->farClip() && onScreen(glm::vec2(p))) return glm::vec2(p);
    }
    whyNot = "\"" + object.name() + "\" is not in view of any camera";
    return std::nullopt;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The pointers belong to the scene, so use the list at once and gather it again later rather than
// keeping it.
std::vector<PhotoElement*> shownPhotos() {
    std::vector<PhotoElement*> out;
    forEachObject([&](engine::SceneObject& object) {
        if (auto* element = object.getComponent<PhotoElement>())
            // A frame still waiting for its picture is not shown yet: a screenshot after
            // {"until": {"shown": n}} has every picture in.
            if (!element->uid.empty() && object.activeInHierarchy() && element->pictureLoaded()) out.push_back(element);
    });
    return out;
}

std::string galleryRoot() {
    std::string root = engine::Settings::get("gallery-dir");
    return root.empty() ? services::GalleryFiles::defaultRoot() : root;
}

bool fileMatches(const std::string& folder, const std::string& pattern) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = std::filesystem::relative(it->path(), folder, ec).string();
        if (fnmatch(pattern.c_str(), relative.c_str(), FNM_PATHNAME) == 0) return true;
    }
    return false;
}

std::string format(glm::vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

std::optional<glm::vec2> objectOnScreen(const std::string& name, std::string& whyNot) {
    engine::SceneObject* object = engine::SceneObject::find(name);
    if (!object) {
        whyNot = "no active object is named \"" + name + "\"";
        return std::nullopt;
    }
    return centreOf(*object, whyNot);
}

// Several buttons may be bound to one operation, so they are tried in scene order until one can be
// tapped. If none can, the message prefers a covered button to an inactive one.
std::optional<glm::vec2> operationOnScreen(const std::string& operation, std::string& whyNot) {
    // What a finger at that point lands on first, if it is not that button (or a part of it).
    auto coveredBy = [&operation](glm::vec2 at) -> engine::SceneObject* {
        const auto ui = engine::UiRaycaster::raycastAll(at);
        // With nothing hit by the raycast, there is nothing in front of the button.
        if (ui.empty()) return nullptr;
        // The hit may be a label or an icon inside the button, so the climb goes through its
        // parents. A button bound to another operation does not end the climb; only the wanted one
        // or the root does.
        for (engine::Transform* t = &ui.front()->transform(); t; t = t->parent())
            if (auto* button = t->sceneObject().getComponent<engine::Button>(); button && button->operation == operation)
                return nullptr;
        return ui.front();
    };
    std::optional<glm::vec2> found;
    bool inactive = false;
    std::string covering;
    forEachObject([&](engine::SceneObject& object) {
        // forEachObject has no way to stop early, so the visits after a success return at once and
        // the first usable button is kept.
        if (found) return;
        auto* button = object.getComponent<engine::Button>();
        if (!button || button->operation != operation) return;
        if (!button->isInteractable()) {
            inactive = true;
            return;
        }
        std::string why;
        const auto centre = centreOf(object, why);
        if (!centre) return;
        // Only the centre is tested: a button whose edge is covered still counts as free, and one
        // covered just at its centre does not.
        if (engine::SceneObject* other = coveredBy(*centre)) {
            covering = "\"" + object.name() + "\" is covered by \"" + other->name() + "\"";
            return;
        }
        found = centre;
    });
    if (!found)
        whyNot = !covering.empty() ? "the button bound to \"" + operation + "\" cannot be tapped: " + covering
                 : inactive        ? "the buttons bound to \"" + operation + "\" are not active"
                                   : "no button is bound to \"" + operation + "\"";
    return found;
}

// An empty result means success, so a caller that finds a value has found a failure and its
// explanation.
std::optional<std::string> failing(const Condition& c, const engine::CaptureLogSink& log) {
    using Kind = Condition::Kind;
    switch (c.kind) {
        case Kind::Screen: {
            // There may be no screen in front; the null is tested both here and when the message
            // is built.
            ScreenBase* current = ScreenManager::currentScreen();
            if (current && current->screen == c.text) return std::nullopt;
            std::string open;
            for (ScreenBase* s : ScreenManager::openScreens()) open += (open.empty() ? "" : ", ") + s->screen;
            return "the screen in front is " + (current ? "\"" + current->screen + "\"" : std::string("none")) +
                   " (open: " + (open.empty() ? "none" : open) + ")";
        }
        case Kind::Active:
            if (engine::SceneObject::find(c.text)) return std::nullopt;
            return "no active object is named \"" + c.text + "\"";
        case Kind::Inactive:
            // An object that does not exist passes too, since the test is only that find returns
            // nothing.
            if (!engine::SceneObject::find(c.text)) return std::nullopt;
            return "\"" + c.text + "\" is active";
        case Kind::Photos: {
            const size_t n = PlayerData::photos.size();
            // The count must be equal, not merely reached: with 3 photos saved, a condition of 2
            // fails. The cast relies on the reader refusing negative counts.
            if (n == static_cast<size_t>(c.count)) return std::nullopt;
            return plural(n, "photo is", "photos are") + " saved";
        }
        case Kind::Shown: {
            const size_t n = shownPhotos().size();
            if (n == static_cast<size_t>(c.count)) return std::nullopt;
            return plural(n, "photo is", "photos are") + " shown";
        }
        case Kind::Pins: {
            size_t n = 0;
            // A pin counts only with a uid and while active in the hierarchy, so an unfilled or
            // hidden map element does not raise the number.
            forEachObject([&](engine::SceneObject& object) {
                if (auto* pin = object.getComponent<MapElement>();
                    pin && !pin->uid.empty() && object.activeInHierarchy())
                    ++n;
            });
            if (n == static_cast<size_t>(c.count)) return std::nullopt;
            return plural(n, "pin is", "pins are") + " on the map";
        }
        case Kind::PhotoAt: {
            // The index counts from 0, so with 3 saved photos 2 is the last one. The test must
            // come before the list is indexed.
            if (static_cast<size_t>(c.count) >= PlayerData::photos.size())
                return "there is no saved photo " + std::to_string(c.count) + " (" +
                       plural(PlayerData::photos.size(), "photo", "photos") + " saved)";
            const auto& record = PlayerData::photos[static_cast<size_t>(c.count)];
            const glm::vec3 stored(record->position.x, record->position.y, record->position.z);
            // The first shown element with the record's uid decides the answer, whether it is near
            // enough or not. A record without such an element fails as not shown.
            for (PhotoElement* element : shownPhotos()) {
                if (element->uid != record->uid) continue;
                const glm::vec3 at = element->transform().position();
                if (glm::distance(at, stored) <= c.within) return std::nullopt;
                return "photo " + record->uid + " is at " + format(at) + ", stored at " + format(stored);
            }
            return "photo " + record->uid + " is not shown";
        }
        case Kind::Record: {
            if (static_cast<size_t>(c.count) >= PlayerData::photos.size())
                return "there is no saved photo " + std::to_string(c.count) + " (" +
                       plural(PlayerData::photos.size(), "photo", "photos") + " saved)";
            const PhotoData& record = *PlayerData::photos[static_cast<size_t>(c.count)];
            // Only the fields given are compared, and the first mismatch is the one reported, in
            // the order starred, date, stored position, place. The record passes when none of them
            // differs.
            if (c.starred && record.starred != *c.starred)
                return "photo " + record.uid + " is " + (record.starred ? "starred" : "not starred");
            if (c.date && record.customDate.str().rfind(*c.date, 0) != 0)
                return "photo " + record.uid + " is dated " +
                       (record.customDate.isNull() ? std::string("by its uid (no date of its own)")
                                                   : "\"" + record.customDate.str() + "\"");
            if (c.stored) {
                const glm::vec3 at(record.position.x, record.position.y, record.position.z);
                if (glm::distance(at, *c.stored) > c.within)
                    return "photo " + record.uid + " is stored at " + format(at);
            }
            if (c.place && record.prettyPlace.str().find(*c.place) == std::string::npos)
                return "photo " + record.uid + " is at the place \"" + record.prettyPlace.str() + "\"";
            return std::nullopt;
        }
        case Kind::Log:
            if (log.contains(c.text)) return std::nullopt;
            return "no line logged contains \"" + c.text + "\"";
        // The gallery is searched first, and the data folder is walked only when nothing there
        // matches.
        case Kind::File:
            if (fileMatches(galleryRoot(), c.text) || fileMatches(engine::DataFolders::persistent(), c.text))
                return std::nullopt;
            return "no file in " + galleryRoot() + " or " + engine::DataFolders::persistent() + " matches \"" + c.text +
                   "\"";
        case Kind::Near: {
            engine::SceneObject* object = engine::SceneObject::find(c.text);
            if (!object) return "no active object is named \"" + c.text + "\"";
            const glm::vec3 at = object->transform().position();
            // The limit itself still passes: an object at (3, 4, 0) is 5 units from the origin, so
            // within 5 holds and within 4.9 fails.
            if (glm::distance(at, c.position) <= c.within) return std::nullopt;
            return "\"" + c.text + "\" is at " + format(at);
        }
    }
    // Each case above returns, so this is reached only by a kind outside the enum.
    return "unknown condition";
}

}  // namespace host::probe
