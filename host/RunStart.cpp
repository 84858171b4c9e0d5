/*
 * Captures log lines in memory until the first acceptRun() settles whether the run may write, then
 * copies them to the log file, if one is named, and drops the capture. Function-local statics hold
 * the shared state: the capture sink, the verdict and the file sink.
 */
#include "host/RunStart.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/Settings.h"
#include "engine/storage/DataFolders.h"

namespace host {
namespace {

std::shared_ptr<engine::CaptureLogSink>& heldLines() {
    static std::shared_ptr<engine::CaptureLogSink> sink;
    return sink;
}

std::optional<bool>& verdict() {
    static std::optional<bool> accepted;
    return accepted;
}

void stopHolding() {
    // Does nothing once the capture is gone, so refusing --out after accept() has already stopped
    // holding is harmless.
    if (auto& held = heldLines()) {
        engine::Log::removeSink(held);
        held.reset();
    }
}

bool refuse(const std::string& reason) {
    std::fprintf(stderr, "ormaline: %s\n", reason.c_str());
    stopHolding();
    return false;
}

std::shared_ptr<engine::LogSink>& fileSink() {
    static std::shared_ptr<engine::LogSink> sink;
    return sink;
}

bool accept() {
    if (auto logFile = engine::Settings::find("log-file")) {
        auto sink = std::make_shared<engine::FileLogSink>(*logFile);
        if (!sink->isOpen())
            return refuse("--log-file " + *logFile + " cannot be opened for writing (" + sink->problem() + ")");
        // Copied before the sink joins the log, so the earlier lines come first in the file.
        if (const auto& held = heldLines())
            for (const auto& line : held->lines()) sink->write(line.level, line.text);
        engine::Log::addSink(sink);
        fileSink() = sink;
    }
    stopHolding();
    if (engine::Settings::has("scenario")) {
        const std::string out = engine::Settings::get("out", ".");
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        // The folder's existence decides, so one that was already there is accepted.
        if (!std::filesystem::is_directory(out, ec)) return refuse("--out " + out + " cannot be made");
    }
    engine::Log::info("Data folder: " +
                      engine::quoteForLog(engine::DataFolders::persistent(), engine::LOG_QUOTE_PATH_BYTES));
    return true;
}

}  // namespace

const std::shared_ptr<engine::LogSink>& logFileSink() { return fileSink(); }

void holdLogLines() {
    // After the verdict nothing would remove a new capture sink, so none is added.
    if (heldLines() || verdict()) return;
    heldLines() = std::make_shared<engine::CaptureLogSink>();
    engine::Log::addSink(heldLines());
}

bool acceptRun() {
    // Tests whether a verdict exists, not its value: a stored refusal is returned without trying
    // again.
    if (!verdict()) verdict() = accept();
    return *verdict();
}

bool runAccepted() { return verdict().value_or(false); }

}  // namespace host
