#pragma once
// A batch of asynchronous built-in-resource loads with one completion callback. The asset
// manager updates every batch it started once per pass; a batch completes on the first pass that
// finds no request pending (a batch that was never given a request completes on its first pass).
#include <functional>
#include <string>
#include <vector>

#include "qz/assets/RequestProcess.h"

namespace QZ::Utils::Assets {

class AsyncLoadResult {
public:
    explicit AsyncLoadResult(std::function<void()> pComplete);

    // Starts the load of the built-in resource at path; complete (optional) receives it when done.
    void addRequest(const std::string& path, std::function<void(const RequestProcess&)> complete = {});

    // The share of the requests ever added that have finished, 0..1. A batch that was never given
    // a request has nothing outstanding and reports 1.
    float percentComplete() const;
    bool isComplete() const { return _isComplete; }
    int pendingCount() const { return static_cast<int>(_requests.size()); }

    // The manager's pass: hands finished requests to their callbacks, last added first, and
    // completes the batch when none is left.
    void update();

private:
    std::vector<RequestProcess> _requests;
    std::function<void()> _complete;
    bool _isComplete = false;
    int _initCount = 0;
};

}  // namespace QZ::Utils::Assets
