/*
 * Puts each new request's state on a pending list and fills it in one synchronous step when
 * advancePending next runs. The accessors only look at that shared state, so until then they give
 * null, empty or false.
 */
#include "qz/assets/ResourceRequest.h"

#include "engine/audio/AudioClip.h"
#include "qz/assets/BuiltinResources.h"
#include "qz/assets/TemplateAsset.h"

namespace QZ::Utils::Assets {

struct ResourceRequest::State {
    std::string path;
    bool done = false;
    std::shared_ptr<engine::AudioClip> audioClip;
    std::shared_ptr<const TemplateAsset> templateAsset;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    std::string text;
    bool hasText = false;

    void read() {
        if (done) return;
        templateAsset = BuiltinResources::loadTemplate(path);
        sprites = BuiltinResources::loadSprites(path);
        audioClip = BuiltinResources::loadAudioClip(path);
        if (auto found = BuiltinResources::loadText(path)) {
            text = std::move(*found);
            hasText = true;
        }
        // Set even when no kind of resource was found; a finished request with found() false is
        // how a missing resource shows.
        done = true;
    }
};

std::vector<std::weak_ptr<ResourceRequest::State>>& ResourceRequest::_pending() {
    // Allocated once and never freed, so the list stays usable while other static objects are
    // destroyed at exit.
    static auto& list = *new std::vector<std::weak_ptr<State>>;
    return list;
}

ResourceRequest::ResourceRequest(std::string pPath) : _state(std::make_shared<State>()) {
    _state->path = std::move(pPath);
    _pending().push_back(_state);
}

void ResourceRequest::advancePending() {
    // The list is taken out before the loop, so a request made meanwhile goes into the emptied
    // list and cannot invalidate the iteration.
    auto due = std::move(_pending());
    _pending().clear();
    for (auto& weak : due)
        if (auto state = weak.lock()) state->read();
}

const std::string& ResourceRequest::path() const { return _state->path; }
bool ResourceRequest::isDone() const { return _state->done; }
float ResourceRequest::progress() const { return _state->done ? 1.0f : 0.0f; }
std::shared_ptr<engine::AudioClip> ResourceRequest::audioClip() const { return _state->audioClip; }
std::shared_ptr<const TemplateAsset> ResourceRequest::templateAsset() const { return _state->templateAsset; }
const std::vector<std::shared_ptr<engine::Sprite>>& ResourceRequest::sprites() const { return _state->sprites; }
const std::string& ResourceRequest::text() const { return _state->text; }
bool ResourceRequest::found() const {
    // hasText is tested rather than the text itself, so an empty text resource still counts as
    // found.
    return _state->audioClip || _state->templateAsset || !_state->sprites.empty() || _state->hasText;
}

}  // namespace QZ::Utils::Assets
