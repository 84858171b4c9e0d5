#pragma once
// Picks answered in advance, for headless runs: each pick takes the next queued answer (a path,
// or a cancel), else the standing answer it was made with ("--pick FILE"), else it is cancelled. Answers arrive
// on the main thread at the next drain, as a user's would at a later frame.
#include <optional>
#include <string>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

class ScriptedPicker : public ImagePicker {
public:
    explicit ScriptedPicker(std::string standingAnswer = {}) : _standingAnswer(std::move(standingAnswer)) {}

    // Scripted sessions queue their answers here; the queue outlives any one gallery.
    static void queueAnswer(const std::string& path);
    static void queueCancel();
    static size_t queuedAnswers();

    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;

private:
    std::string _standingAnswer;
};

}  // namespace services
