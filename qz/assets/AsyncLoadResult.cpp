#include "qz/assets/AsyncLoadResult.h"

#include "engine/core/Log.h"

namespace QZ::Utils::Assets {

AsyncLoadResult::AsyncLoadResult(std::function<void()> pComplete) : _complete(std::move(pComplete)) {}

void AsyncLoadResult::addRequest(const std::string& path, std::function<void(const RequestProcess&)> complete) {
    if (_isComplete) {
        // The manager has let go of a completed batch: nothing would ever hand this request over.
        engine::Log::info("[AsyncLoadResult](addRequest) The batch has completed; start a new one to load \"" + path +
                          "\"");
        return;
    }
    _requests.emplace_back(path, std::move(complete));
    ++_initCount;
}

float AsyncLoadResult::percentComplete() const {
    if (_initCount == 0) return 1.0f;
    return static_cast<float>(_initCount - pendingCount()) / static_cast<float>(_initCount);
}

void AsyncLoadResult::update() {
    if (_isComplete) return;
    // From the end, so finished requests can go while walking; requests added by a callback join
    // the end and wait for the next pass.
    for (size_t i = _requests.size(); i-- > 0;) {
        if (i >= _requests.size() || !_requests[i].request.isDone()) continue;
        RequestProcess finished = std::move(_requests[i]);
        _requests.erase(_requests.begin() + static_cast<std::ptrdiff_t>(i));
        if (finished.completeDelegate) finished.completeDelegate(finished);
    }
    if (_requests.empty()) {
        _isComplete = true;
        if (_complete) _complete();
    }
}

}  // namespace QZ::Utils::Assets
