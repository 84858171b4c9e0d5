#pragma once
// Shown from start-up until the AR scene is loaded and tracking. A loader animates at 24 frames
// per second of unscaled time; after 8 s a time-out message appears and stays, while loading goes
// on. The layout follows the screen: portrait when it is at least as tall as wide.
//
// Template fields: "loadingSprites" (sprite paths, the loader's frames), and the names of the
// objects below the screen that carry the loader image ("loader"), the full-screen background
// image with its aspect-ratio fitter ("background") and the hidden time-out text
// ("timeoutMessage"; the label may be on that object or below it, on a panel).
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "screens/ScreenBase.h"

namespace engine {
class AspectRatioFitter;
class SceneObject;
class Image;
class TextLabel;
struct Sprite;
}  // namespace engine

class ScreenLoading : public ScreenBase {
public:
    static constexpr float FRAME_TIME = 1.0f / 24.0f;
    static constexpr float LOADING_TIMEOUT = 8.0f;

    std::vector<std::shared_ptr<engine::Sprite>> loadingSprites;
    engine::Image* loader = nullptr;
    engine::Image* background = nullptr;
    engine::TextLabel* timeoutMessage = nullptr;

    int frameIndex() const { return _frameIndex; }
    void openPrivacyPolicy();

    void readFields(const nlohmann::json& fields) override;

protected:
    void onCreate() override;
    void _init() override;
    void _update(float dt) override;
    void _dispose() override;
    bool _runOperation(std::string_view pOperation) override;

private:
    void _onRotate(glm::vec2 pRes);
    void _updateScreen();

    std::string _loaderName = "Loader";
    std::string _backgroundName = "Background";
    std::string _timeoutMessageName = "TimeoutMessage";
    engine::SceneObject* _timeoutObject = nullptr;
    engine::AspectRatioFitter* _backgroundRatio = nullptr;
    float _timer = FRAME_TIME;
    int _frameIndex = 0;
    float _loadingTimeout = LOADING_TIMEOUT;
};
