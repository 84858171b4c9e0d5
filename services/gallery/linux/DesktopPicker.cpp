/*
 * Builds a chain of ways to ask for a picture, with the dialog program looked up once, when the
 * picker is made: the portal picker holds a fallback, which is the first dialog program found or
 * else a drop on the window. pickerFor decides whether that chain is used at all.
 */
#include "services/gallery/linux/DesktopPicker.h"

#include "services/gallery/linux/ChooserDialogPicker.h"
#include "services/gallery/linux/DroppedFilePicker.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/PortalPicker.h"
#include "services/gallery/linux/ScriptedPicker.h"

namespace services {
namespace {

// A dropped file is the only way left: the log line alone would leave the user tapping a button
// that seems to do nothing.
class AskingDropPicker : public DroppedFilePicker {
public:
    explicit AskingDropPicker(std::function<void()> ask) : _ask(std::move(ask)) {}
    void pick(const std::string& title, const std::string& mimeType, Answer answer) override {
        // The pick must be waiting before the user is asked, so that a file dropped in response
        // finds it.
        DroppedFilePicker::pick(title, mimeType, std::move(answer));
        if (_ask) _ask();
    }

private:
    std::function<void()> _ask;
};

}  // namespace

std::shared_ptr<ImagePicker> desktopPicker(std::function<void()> askForDrop, const std::string& portalBus) {
    std::shared_ptr<ImagePicker> fallback;
    for (ChooserDialog dialog : {ChooserDialog::Zenity, ChooserDialog::Kdialog})
        if (std::string program = ChooserDialogPicker::find(dialog); !program.empty()) {
            fallback = std::make_shared<ChooserDialogPicker>(dialog, program);
            break;
        }
    if (!fallback) fallback = std::make_shared<AskingDropPicker>(std::move(askForDrop));
    return std::make_shared<PortalPicker>(std::move(fallback), portalBus);
}

// A standing pick wins even with a window; askForDrop is used only when the desktop chain is
// built.
std::shared_ptr<ImagePicker> FolderGallery::pickerFor(bool window, const std::string& standingPick,
                                                      std::function<void()> askForDrop) {
    if (!window || !standingPick.empty()) return std::make_shared<ScriptedPicker>(standingPick);
    return desktopPicker(std::move(askForDrop));
}

}  // namespace services
