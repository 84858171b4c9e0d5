#include "screens/ScreenLoading.h"

#include <nlohmann/json.hpp>

#include "app/ConstantsEvent.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "screens/PrivacyPolicy.h"

ENGINE_COMPONENT(ScreenLoading);

namespace {

struct Layout {
    const Manifest::Data::SpriteIndex& background;
    float aspectRatio;
    glm::vec2 loaderAnchorMin, loaderAnchorMax;
};

// The loader sits 8 units in from the left edge of its anchors and flush with the other three.
constexpr float LOADER_LEFT_INSET = 8;

}  // namespace

void ScreenLoading::readFields(const nlohmann::json& fields) {
    ScreenBase::readFields(fields);
    if (auto it = fields.find("loadingSprites"); it != fields.end() && it->is_array()) {
        loadingSprites.clear();
        // A frame that cannot be loaded (the loader logs it) is left out rather than drawn blank.
        for (const auto& path : *it) {
            if (!path.is_string()) continue;
            if (auto sprite = engine::SpriteLoader::load(path.get<std::string>()))
                loadingSprites.push_back(std::move(sprite));
        }
    }
    _loaderName = engine::json_fields::text(fields, "loader", _loaderName);
    _backgroundName = engine::json_fields::text(fields, "background", _backgroundName);
    _timeoutMessageName = engine::json_fields::text(fields, "timeoutMessage", _timeoutMessageName);
}

void ScreenLoading::onCreate() {
    // The whole template exists now, so the named parts can be found.
    if (engine::SceneObject* o = _findChild(_loaderName)) loader = o->getComponent<engine::Image>();
    if (engine::SceneObject* o = _findChild(_backgroundName)) background = o->getComponent<engine::Image>();
    // The message may sit on a panel of its own: the named object is what is shown.
    _timeoutObject = _findChild(_timeoutMessageName);
    if (_timeoutObject) timeoutMessage = _timeoutObject->getComponentInChildren<engine::TextLabel>();
    // Drawn once before it first becomes active: already in the layout of the screen it is on.
    _backgroundRatio = background ? background->sceneObject().getComponent<engine::AspectRatioFitter>() : nullptr;
    _updateScreen();
}

void ScreenLoading::_init() {
    ScreenBase::_init();
    _timer = FRAME_TIME;
    _loadingTimeout = LOADING_TIMEOUT;
    _backgroundRatio = background ? background->sceneObject().getComponent<engine::AspectRatioFitter>() : nullptr;
    _updateScreen();
    ConstantsEvent::eventResolutionChanged.subscribe(this, &ScreenLoading::_onRotate);
}

void ScreenLoading::_onRotate(glm::vec2) { _updateScreen(); }

void ScreenLoading::_updateScreen() {
    const bool portrait = engine::Screen::height() >= engine::Screen::width();
    const Layout layout =
        portrait ? Layout{Manifest::Sprite::splash_no_logo(), 0.5625f, {0, 0.4374792f}, {1, 0.6755208f}}
                 : Layout{Manifest::Sprite::splash_landscape_no_logo(), 1.777778f, {0, 0.383f}, {1, 0.807f}};
    if (background) background->sprite(QZ::AssetManager::getSprite(layout.background));
    if (_backgroundRatio) _backgroundRatio->aspectRatio(layout.aspectRatio);
    if (engine::UiRect* rect = loader ? loader->uiRect() : nullptr) {
        rect->anchorMin(layout.loaderAnchorMin);
        rect->anchorMax(layout.loaderAnchorMax);
        // Offsets from the anchors: left +8, right, top and bottom 0.
        rect->sizeDelta({-LOADER_LEFT_INSET, 0});
        rect->anchoredPosition({LOADER_LEFT_INSET * (1 - rect->pivot().x), 0});
    }
}

void ScreenLoading::_update(float dt) {
    ScreenBase::_update(dt);
    _timer -= dt;
    if (_timer <= 0) {
        _timer = FRAME_TIME;
        if (!loadingSprites.empty()) {
            _frameIndex = (_frameIndex + 1) % static_cast<int>(loadingSprites.size());
            if (loader) loader->sprite(loadingSprites[_frameIndex]);
        }
    }
    _loadingTimeout -= dt;
    if (_loadingTimeout <= 0 && _timeoutObject) _timeoutObject->setActive(true);
}

void ScreenLoading::_dispose() { ConstantsEvent::eventResolutionChanged.unsubscribe(this, &ScreenLoading::_onRotate); }

void ScreenLoading::openPrivacyPolicy() { PrivacyPolicy::open(); }

bool ScreenLoading::_runOperation(std::string_view pOperation) {
    static const ScreenOperations<ScreenLoading> operations{{"openPrivacyPolicy", &ScreenLoading::openPrivacyPolicy}};
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
