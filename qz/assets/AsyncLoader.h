#pragma once
// One asynchronous scene load or unload the asset manager watches: when its operation is done it
// is marked for deletion and its callback runs, inside the manager's pass.
#include <functional>
#include <memory>

#include "qz/assets/AsyncOperation.h"

namespace QZ::Utils::Assets {

class AsyncLoader {
public:
    AsyncLoader(std::function<void()> pComplete, std::shared_ptr<AsyncOperation> pAsyncOperation);

    float progress() const { return _operation ? _operation->progress() : 1.0f; }
    bool isDone() const { return !_operation || _operation->isDone(); }

    void update();

    // Set once the operation is done; the manager then drops the loader.
    bool doDelete = false;

private:
    std::function<void()> _completeAction;
    std::shared_ptr<AsyncOperation> _operation;
};

}  // namespace QZ::Utils::Assets
