#pragma once
// The scene loads and unloads the asset manager starts, as operations it can watch.
#include <memory>

#include "engine/core/Scene.h"
#include "qz/assets/AsyncOperation.h"

namespace QZ::Utils::Assets {

// Follows an engine scene load, which the frame loop carries forward by itself.
class SceneLoadOperation : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::shared_ptr<engine::SceneLoad> pLoad) : _load(std::move(pLoad)) {}
    bool isDone() const override { return !_load || _load->isDone(); }
    float progress() const override { return _load ? _load->progress() : 1.0f; }
    void advance() override {}

private:
    std::shared_ptr<engine::SceneLoad> _load;
};

// Unloads the first loaded scene of a build index on the pass after it was asked for, so that
// the callback never runs inside the call that asked.
class SceneUnloadOperation : public AsyncOperation {
public:
    explicit SceneUnloadOperation(int pBuildIndex) : _buildIndex(pBuildIndex) {}
    bool isDone() const override { return _done; }
    float progress() const override { return _done ? 1.0f : 0.0f; }
    void advance() override;

private:
    int _buildIndex;
    bool _done = false;
};

}  // namespace QZ::Utils::Assets
