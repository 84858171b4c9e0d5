#pragma once
// Without a file chooser, the window takes the picture as the next file dropped on it. The window
// host hands every dropped file to offerDroppedFile; only a pick that waits takes it.
#include <string>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

class DroppedFilePicker : public ImagePicker {
public:
    // Main thread. True when a pick was waiting and took the file.
    static bool offerDroppedFile(const std::string& path);

    ~DroppedFilePicker() override;
    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;
};

}  // namespace services
