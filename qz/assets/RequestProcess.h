#pragma once
// One request of an asynchronous batch: the load of a built-in resource, started when the record
// is made, and the callback that receives it once finished.
#include <functional>
#include <string>

#include "qz/assets/ResourceRequest.h"

namespace QZ::Utils::Assets {

class RequestProcess {
public:
    RequestProcess(const std::string& path, std::function<void(const RequestProcess&)> complete)
        : request(path), completeDelegate(std::move(complete)) {}

    ResourceRequest request;
    // Optional.
    std::function<void(const RequestProcess&)> completeDelegate;
};

}  // namespace QZ::Utils::Assets
