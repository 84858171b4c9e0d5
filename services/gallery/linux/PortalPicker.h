#pragma once
// The desktop's file chooser through its portal (org.freedesktop.portal.FileChooser, OpenFile,
// over D-Bus on the session bus; GLib's GDBus): the call returns a request, whose Response signal
// carries the chosen file's URI once the user is done. A worker thread waits for it so the frame
// loop goes on while the chooser is open; the answer is delivered on the main thread. One chooser
// at a time: a pick while one is open is ignored.
//
// Where no portal answers the call, or it cannot show a chooser, the pick goes to the fallback
// picker (zenity or kdialog, a dropped file).
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

class PortalPicker : public ImagePicker {
public:
    // busAddress: a D-Bus address; empty for the session bus.
    PortalPicker(std::shared_ptr<ImagePicker> fallback, std::string busAddress = "");
    ~PortalPicker() override;

    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;

    // The request object a portal makes for a call from a connection with this unique name and
    // this handle token, as the portal documents it.
    static std::string requestPath(const std::string& uniqueName, const std::string& token);

    struct Shared {
        std::atomic<bool> open{false};
        std::atomic<bool> stop{false};
    };

private:
    std::shared_ptr<ImagePicker> _fallback;
    std::string _busAddress;
    std::thread _chooser;
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    unsigned _requests = 0;
};

}  // namespace services
