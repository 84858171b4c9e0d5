#pragma once
// Permissions that tests set, with the user's answer to a request scripted: grant, refuse, or
// leave the dialog open (no answer until answerPending()).
#include <map>
#include <string>
#include <vector>

#include "services/device/Permissions.h"

namespace services {

class FakePermissions : public Permissions {
public:
    enum class UserAnswer { Grant, Refuse, NoAnswer };

    // Everything is granted until a test says otherwise.
    void set(const std::string& permission, bool granted) { _granted[permission] = granted; }
    UserAnswer userAnswer = UserAnswer::Grant;
    // Answers the requests left open, as the user would (the grant is remembered).
    void answerPending(bool granted);

    std::vector<std::string> requests;  // every request, in order

    bool hasPermission(const std::string& permission) const override;
    void requestPermission(const std::string& permission, Answer answered = {}) override;

private:
    std::map<std::string, bool> _granted;
    std::vector<std::pair<std::string, Answer>> _open;
};

}  // namespace services
