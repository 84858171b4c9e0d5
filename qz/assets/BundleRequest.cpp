/*
 * Runs a bundle load as a state machine: each update() advances the current operation once and,
 * when that is done, creates the next stage's operation, which first moves on the following pass.
 * _requestCache exists only during the three asset stages, so it may be dereferenced there alone.
 * Reaching COMPLETE does not run the callback; that waits for a call to complete().
 */
#include "qz/assets/BundleRequest.h"

#include "engine/core/Log.h"

namespace QZ {

using Kind = AssetBundle::AssetKind;

// pId is copied into the file load before being moved into _id; this relies on _requestLoad being
// declared before _id.
BundleRequest::BundleRequest(std::string pId, std::string pFile, std::function<void()> pComplete)
    : _requestLoad(std::make_shared<Utils::Assets::BundleFileLoad>(std::move(pFile), pId)),
      _complete(std::move(pComplete)),
      _id(std::move(pId)) {}

// Halfway through the sprites this gives 0.7 + 0.1 + 0.5 * 0.1 = 0.85.
float BundleRequest::progress() const {
    switch (_stage) {
        case STAGE::LOAD: return _requestLoad->progress() * _STAGE_LOAD;
        case STAGE::TEMPLATES: return _STAGE_LOAD + _requestCache->progress() * _STAGE_CACHE;
        case STAGE::SPRITES: return _STAGE_LOAD + _STAGE_CACHE + _requestCache->progress() * _STAGE_CACHE;
        case STAGE::SOUNDS: return _STAGE_LOAD + 2 * _STAGE_CACHE + _requestCache->progress() * _STAGE_CACHE;
        case STAGE::COMPLETE: return 1.0f;
    }
    return 1.0f;
}

void BundleRequest::_startStage(STAGE pStage) {
    _stage = pStage;
    std::vector<Kind> kinds;
    switch (pStage) {
        case STAGE::TEMPLATES: kinds = {Kind::Template}; break;
        case STAGE::SPRITES: kinds = {Kind::Sprite, Kind::SpriteAtlas}; break;
        case STAGE::SOUNDS: kinds = {Kind::AudioClip}; break;
        case STAGE::LOAD:
        // Drops the last asset operation, and with it that operation's hold on the bundle;
        // _requestLoad still keeps the bundle for bundle().
        case STAGE::COMPLETE: _requestCache.reset(); return;
    }
    _requestCache = std::make_shared<Utils::Assets::BundleAssetsLoad>(bundle(), std::move(kinds));
}

void BundleRequest::update() {
    switch (_stage) {
        case STAGE::LOAD:
            _requestLoad->advance();
            if (!_requestLoad->isDone()) return;
            if (!bundle()) {
                // Nothing to load assets from: the request ends here and the caller is still called
                // back, finding no bundle.
                engine::Log::info("[AssetManager](loadAssetBundle) Unable to open the bundle at \"" + _id + "\"");
                _startStage(STAGE::COMPLETE);
                return;
            }
            _startStage(STAGE::TEMPLATES);
            return;
        case STAGE::TEMPLATES:
        case STAGE::SPRITES:
        case STAGE::SOUNDS:
            _requestCache->advance();
            // A stage with no assets still uses one pass: two templates, no sprites and one sound
            // take 1 + 2 + 1 + 1 = 5 updates.
            if (!_requestCache->isDone()) return;
            _startStage(_stage == STAGE::TEMPLATES ? STAGE::SPRITES
                        : _stage == STAGE::SPRITES ? STAGE::SOUNDS
                                                   : STAGE::COMPLETE);
            return;
        case STAGE::COMPLETE: return;
    }
}

}  // namespace QZ
