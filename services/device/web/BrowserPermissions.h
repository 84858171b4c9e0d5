#pragma once
// Permissions in a browser page. The app's names map to the browser's: RECORD_AUDIO to the
// microphone, CAMERA to the camera, ACCESS_FINE_LOCATION and ACCESS_COARSE_LOCATION to
// geolocation. Their state is followed through navigator.permissions (changes in the browser's
// settings count at the next check). A request where the browser would still ask raises the
// browser's own prompt: a getUserMedia call whose stream is stopped at once (camera, microphone),
// a getCurrentPosition (location); a request for one already answered is answered from that.
// Answers come on the main thread at a later frame, as the interface says.
//
// Only the devices the page takes from the browser are the browser's to grant (the host names
// them): a scripted or generated device needs no browser permission, and neither do the other
// names (the gallery's storage is the page's own), which are granted as on the desktop. Names
// given to --deny are refused whatever the browser says.
#include <functional>
#include <string>
#include <vector>

#include "services/device/Permissions.h"

namespace services {

class BrowserPermissions : public Permissions {
public:
    // What the browser calls the permissions it is asked about.
    enum class Kind { None = 0, Camera = 1, Microphone = 2, Geolocation = 3 };
    static Kind kindOf(const std::string& permission);

    // denied: as DesktopPermissions's (names, comma-separated); fromBrowser: the kinds whose
    // devices are the browser's.
    BrowserPermissions(std::string denied, std::vector<Kind> fromBrowser);
    ~BrowserPermissions() override;

    bool hasPermission(const std::string& permission) const override;
    void requestPermission(const std::string& permission, Answer answered = {}) override;

    // From the page: a state the Permissions API told (1 granted, 0 prompt, -1 denied), and a
    // prompt's answer (1 granted, 0 refused, 2 no such device there).
    static void stateTold(int kind, int state);
    static void promptAnswered(int kind, int answer);

private:
    enum class State { Unknown, Prompt, Granted, Denied };
    struct Entry {
        bool fromBrowser = false;
        State state = State::Unknown;
        bool followed = false;  // the Permissions API tells this kind's state
        // The browser has no such device: nothing to grant, the device's own notice says why.
        bool noDevice = false;
        std::vector<std::pair<std::string, Answer>> waiting;  // answers of the prompt in flight
    };

    bool _deniedByFlag(const std::string& permission) const;
    void _answer(const std::string& permission, Answer answered, bool granted);

    std::string _denied;
    Entry _entries[4];
};

}  // namespace services
