/*
 * Keeps the waiting answer in one static slot shared by the pickers, so a new pick replaces the
 * one before and destroying a picker clears it.
 */
#include "services/gallery/linux/DroppedFilePicker.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

ImagePicker::Answer& waiting() {
    static ImagePicker::Answer answer;
    return answer;
}

}  // namespace

bool DroppedFilePicker::offerDroppedFile(const std::string& path) {
    if (!waiting()) return false;
    auto answer = std::move(waiting());
    // Emptied before the answer is called, so a pick started from inside the answer is kept.
    waiting() = nullptr;
    engine::Log::info("Gallery: picked " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES));
    answer(path);
    return true;
}

DroppedFilePicker::~DroppedFilePicker() { waiting() = nullptr; }

void DroppedFilePicker::pick(const std::string& title, const std::string&, Answer answer) {
    engine::Log::info("Gallery: " + title + ": drop an image file on the window");
    waiting() = std::move(answer);
}

}  // namespace services
