#pragma once
// An asynchronous load of the built-in resource at a path without extension (see
// BuiltinResources.h): the resource is read on the asset manager's next per-frame pass after the
// request was made, and then isDone() turns true and the loaded resource can be read. A path may
// name resources of several kinds at once (a template is also a text); each accessor gives the
// one of its kind, or nothing.
//
// A request is a small handle: copies share one load.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Sprite.h"

namespace engine {
class AudioClip;
}

namespace QZ {
class TemplateAsset;
}

namespace QZ::Utils::Assets {

class ResourceRequest {
public:
    // Starts the load.
    explicit ResourceRequest(std::string pPath);

    const std::string& path() const;
    bool isDone() const;
    // 0 until done, then 1.
    float progress() const;

    // nullptr when the resource is not audio.
    std::shared_ptr<engine::AudioClip> audioClip() const;
    // nullptr when it is not a template.
    std::shared_ptr<const TemplateAsset> templateAsset() const;
    // The sprites loaded from the resources at the path (the picture's sprite); empty when none.
    const std::vector<std::shared_ptr<engine::Sprite>>& sprites() const;
    // "" when it is not a text resource.
    const std::string& text() const;
    // Whether anything at all was found (false until done).
    bool found() const;

    // The asset manager's pass: reads every request started before it. Requests started while it
    // runs (by completion callbacks) are read on the next pass.
    static void advancePending();

private:
    struct State;
    // Requests waiting for the next pass. Weak: a request nobody holds any more is not read.
    static std::vector<std::weak_ptr<State>>& _pending();
    std::shared_ptr<State> _state;
};

}  // namespace QZ::Utils::Assets
