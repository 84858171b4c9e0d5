/*
 * Plays the user's part in permission requests: each is recorded, then answered through the
 * main-thread queue or parked in _open until answerPending().
 */
#include "services/device/fake/FakePermissions.h"

#include "engine/core/MainThread.h"

namespace services {

bool FakePermissions::hasPermission(const std::string& permission) const {
    auto it = _granted.find(permission);
    return it == _granted.end() || it->second;
}

void FakePermissions::requestPermission(const std::string& permission, Answer answered) {
    requests.push_back(permission);
    if (userAnswer == UserAnswer::NoAnswer) {
        _open.emplace_back(permission, std::move(answered));
        return;
    }
    // A granted permission stays granted; a refusal leaves it as it was.
    if (userAnswer == UserAnswer::Grant) _granted[permission] = true;
    // Refusing revokes nothing: a permission never set still answers true, so set it to false
    // first to see a refusal.
    const bool granted = hasPermission(permission);
    if (answered) engine::MainThread::post([answered = std::move(answered), granted] { answered(granted); });
}

void FakePermissions::answerPending(bool granted) {
    // Moved out first, so a callback that makes a new request does not grow the vector being
    // looped over.
    auto open = std::move(_open);
    _open.clear();
    for (auto& [permission, answered] : open) {
        if (granted) _granted[permission] = true;
        if (answered) answered(hasPermission(permission));
    }
}

}  // namespace services
