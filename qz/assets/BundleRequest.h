#pragma once
// The staged load of one asset bundle: the file is opened, then its templates, sprites and audio
// clips are loaded in turn, each stage waiting for the one before. The progress figure gives the
// file load 70 % and each of the three asset stages 10 %. The asset manager adds the bundle to
// its loaded bundles and calls back in the pass that sees the request complete.
#include <functional>
#include <memory>
#include <string>

#include "qz/assets/AssetBundle.h"
#include "qz/assets/BundleLoads.h"

namespace QZ {

class BundleRequest {
public:
    enum class STAGE { LOAD = 0, TEMPLATES = 1, SPRITES = 2, SOUNDS = 3, COMPLETE = 4 };
    static constexpr float _STAGE_LOAD = 0.7f;
    static constexpr float _STAGE_CACHE = 0.1f;

    // Starts the load of pFile; pId is the bundle path the caller asked for.
    BundleRequest(std::string pId, std::string pFile, std::function<void()> pComplete);

    const std::string& id() const { return _id; }
    void id(std::string pId) { _id = std::move(pId); }
    STAGE stage() const { return _stage; }
    float progress() const;
    bool isDone() const { return _stage == STAGE::COMPLETE; }
    // The opened bundle; nullptr before the file load has finished, and when it failed.
    std::shared_ptr<AssetBundle> bundle() const { return _requestLoad->bundle(); }

    // One pass: carries the current stage forward and moves to the next once it is done.
    void update();
    // Calls the load's callback (the manager does, once the bundle is registered).
    void complete() const {
        if (_complete) _complete();
    }

private:
    void _startStage(STAGE pStage);

    std::shared_ptr<Utils::Assets::BundleFileLoad> _requestLoad;
    std::shared_ptr<Utils::Assets::BundleAssetsLoad> _requestCache;
    STAGE _stage = STAGE::LOAD;
    std::function<void()> _complete;
    std::string _id;
};

}  // namespace QZ
