/*
 * Collects one release callback per onBind call and runs them in reverse order at shutdown.
 */
#include "services/Services.h"

#include <string>

#include "engine/core/Log.h"

namespace services {
namespace {

std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> r;
    return r;
}

}  // namespace

void Services::reportUnbound(const char* what) {
    engine::Log::error(std::string("Services: nothing is bound for the ") + what);
}

void Services::onBind(std::function<void()> release) { releases().push_back(std::move(release)); }

void Services::shutdown() {
    // The list is moved out first, so a bind made during a release cannot disturb this loop.
    auto list = std::move(releases());
    releases().clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace services
