#pragma once
// Operating-system runtime permissions by name ("android.permission.RECORD_AUDIO"). A request
// never blocks: the answer comes on the main thread at a later frame.
#include <functional>
#include <string>

namespace services {

class Permissions {
public:
    using Answer = std::function<void(bool granted)>;
    virtual ~Permissions() = default;

    virtual bool hasPermission(const std::string& permission) const = 0;
    virtual void requestPermission(const std::string& permission, Answer answered = {}) = 0;
};

// Nobody to grant anything: every permission is refused, and a request is answered so, on the
// main thread at a later frame.
class NoPermissions : public Permissions {
public:
    bool hasPermission(const std::string&) const override { return false; }
    void requestPermission(const std::string& permission, Answer answered = {}) override;
};

// True when entry names the permission: the full name, or its last dot-separated part
// ("RECORD_AUDIO" names "android.permission.RECORD_AUDIO").
bool permissionMatches(const std::string& entry, const std::string& permission);

}  // namespace services
