#pragma once
// The desktop's file chooser through zenity, run on a thread of its own so the frame loop goes on
// while the dialog is open. One dialog at a time: a pick while one is open is ignored.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

class ZenityPicker : public ImagePicker {
public:
    explicit ZenityPicker(std::string program) : _program(std::move(program)) {}
    ~ZenityPicker() override;

    // zenity's full path when it is installed, else empty.
    static std::string find();
    // The chooser's filter for a MIME type: "image/*" is every image kind this app reads.
    static std::string fileFilter(const std::string& mimeType);

    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;

private:
    std::string _program;
    std::thread _dialog;
    std::shared_ptr<std::atomic<bool>> _open = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace services
