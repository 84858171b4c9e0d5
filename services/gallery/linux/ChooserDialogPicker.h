#pragma once
// The desktop's file chooser through a dialog program, zenity (GTK desktops) or kdialog (KDE), for
// desktops without the file chooser portal. It runs on a thread of its own so the frame loop goes
// on while the dialog is open. One dialog at a time: a pick while one is open is ignored.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

enum class ChooserDialog { Zenity, Kdialog };

class ChooserDialogPicker : public ImagePicker {
public:
    ChooserDialogPicker(ChooserDialog dialog, std::string program) : _dialog(dialog), _program(std::move(program)) {}
    ~ChooserDialogPicker() override;

    // The dialog program's full path when it is installed, else empty.
    static std::string find(ChooserDialog dialog);
    // The chooser's filter for a MIME type, in the dialog's own notation: "image/*" is every image
    // kind this app reads.
    static std::string fileFilter(ChooserDialog dialog, const std::string& mimeType);
    // The dialog's arguments after its program: each is one argument, never shell text.
    static std::vector<std::string> arguments(ChooserDialog dialog, const std::string& title,
                                              const std::string& mimeType);

    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;

private:
    ChooserDialog _dialog;
    std::string _program;
    std::thread _thread;
    std::shared_ptr<std::atomic<bool>> _open = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace services
