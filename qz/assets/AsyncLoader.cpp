/*
 * Steps a scene operation once per update(); doDelete is set before the callback runs, so an
 * update() made from inside it returns at once.
 */
#include "qz/assets/AsyncLoader.h"

namespace QZ::Utils::Assets {

AsyncLoader::AsyncLoader(std::function<void()> pComplete, std::shared_ptr<AsyncOperation> pAsyncOperation)
    : _completeAction(std::move(pComplete)), _operation(std::move(pAsyncOperation)) {}

void AsyncLoader::update() {
    if (doDelete) return;
    if (_operation) _operation->advance();
    if (!isDone()) return;
    doDelete = true;
    if (_completeAction) _completeAction();
}

}  // namespace QZ::Utils::Assets
