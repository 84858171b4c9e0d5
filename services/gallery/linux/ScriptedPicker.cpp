/*
 * Answers picks from a process-wide queue, shared by every ScriptedPicker and guarded by one
 * mutex. A pick removes at most one entry, and its path goes out through a MainThread post, never
 * from inside pick itself.
 */
#include "services/gallery/linux/ScriptedPicker.h"

#include <deque>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

struct Queue {
    std::mutex mutex;
    // An entry without a value is a queued cancel.
    std::deque<std::optional<std::string>> answers;
};

Queue& queue() {
    static Queue q;
    return q;
}

}  // namespace

void ScriptedPicker::queueAnswer(const std::string& path) {
    std::lock_guard lock(queue().mutex);
    queue().answers.emplace_back(path);
}

void ScriptedPicker::queueCancel() {
    std::lock_guard lock(queue().mutex);
    queue().answers.emplace_back(std::nullopt);
}

// Cancels count too, so BrowserFilePicker sends a scripted cancel here as well.
size_t ScriptedPicker::queuedAnswers() {
    std::lock_guard lock(queue().mutex);
    return queue().answers.size();
}

void ScriptedPicker::pick(const std::string&, const std::string&, Answer answer) {
    std::optional<std::string> chosen;
    {
        // The lock covers only the choice, not the logging and posting below.
        std::lock_guard lock(queue().mutex);
        if (!queue().answers.empty()) {
            chosen = queue().answers.front();
            queue().answers.pop_front();
        } else if (!_standingAnswer.empty()) {
            chosen = _standingAnswer;
        }
    }
    // A queued cancel ends here without trying the standing answer. An empty queued path counts as
    // a cancel too.
    if (!chosen || chosen->empty()) {
        engine::Log::info("Gallery: no picture chosen");
        return;
    }
    engine::Log::info("Gallery: picked " + engine::quoteForLog(*chosen, engine::LOG_QUOTE_PATH_BYTES));
    engine::MainThread::post([answer = std::move(answer), path = *chosen] {
        if (answer) answer(path);
    });
}

}  // namespace services
