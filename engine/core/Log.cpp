/*
 * Hands each log line to the attached sinks and implements the console, file and in-memory ones.
 * The enabled flag is tested first, then the sink list is copied under the mutex and walked with
 * the mutex free. A sink can thus add or remove sinks from its own write, and has to guard its own
 * state against concurrent calls, as the capture sink does.
 */
#include "engine/core/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<bool> enabled{true};
};

LogState& logState() {
    // Never destroyed: objects may still be torn down while the process exits.
    static LogState& s = *new LogState;
    return s;
}

}  // namespace

void Log::info(std::string_view line) { write(LogLevel::Info, line); }
void Log::error(std::string_view line) { write(LogLevel::Error, line); }

void Log::write(LogLevel level, std::string_view line) {
    auto& s = logState();
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(s.mutex);
        // The copied pointers keep a sink alive until this line is written, even if removeSink
        // drops it meanwhile; it may then still get this one line.
        sinks = s.sinks;
    }
    for (auto& sink : sinks) sink->write(level, line);
}

void Log::enabled(bool on) { logState().enabled = on; }
bool Log::enabled() { return logState().enabled; }

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(logState().mutex);
    logState().sinks.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(logState().mutex);
    auto& sinks = logState().sinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void ConsoleLogSink::write(LogLevel level, std::string_view line) {
    std::FILE* out = level == LogLevel::Error ? stderr : stdout;
    // The view need not end in a null, so its length bounds the read.
    std::fprintf(out, "%s%.*s\n", level == LogLevel::Error ? "ERROR " : "", static_cast<int>(line.size()), line.data());
    std::fflush(out);
}

FileLogSink::FileLogSink(const std::string& path) {
    // Opened without waiting: a FIFO that nothing reads from would hold the open for good, and is
    // refused at once (ENXIO) instead. One with a reader is written to as any log file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        _problem = errno == ENXIO ? "it is a FIFO that nothing reads from" : std::strerror(errno);
        return;
    }
    // Lines are written whole: a slow reader on a FIFO slows the writer, as a terminal would.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the stream owns the descriptor and fclose closes it; when fdopen fails it is still
    // ours to close.
    _file = ::fdopen(fd, "a");
    if (!_file) {
        // Read before close, which may change errno.
        _problem = std::strerror(errno);
        ::close(fd);
    }
}

FileLogSink::~FileLogSink() {
    if (_file) std::fclose(_file);
}

void FileLogSink::write(LogLevel level, std::string_view line) {
    if (!_file) return;
    std::fprintf(_file, "%s%.*s\n", level == LogLevel::Error ? "ERROR " : "", static_cast<int>(line.size()),
                 line.data());
    // Flushed per line, so what was logged is not left in the stream buffer if the process dies
    // abruptly.
    std::fflush(_file);
}

void CaptureLogSink::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(_mutex);
    _lines.push_back({level, std::string(line)});
}

std::vector<CaptureLogSink::Line> CaptureLogSink::lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

bool CaptureLogSink::contains(std::string_view text) const { return count(text) > 0; }

// Counts lines, not occurrences: with the lines "a a" and "b", "a" gives 1. An empty text matches
// each line.
size_t CaptureLogSink::count(std::string_view text) const {
    std::lock_guard lock(_mutex);
    return static_cast<size_t>(std::count_if(_lines.begin(), _lines.end(),
                                             [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

void CaptureLogSink::clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

// The log shares ownership, so the sink stays attached until removeSink even if the caller drops
// the pointer.
std::shared_ptr<CaptureLogSink> CaptureLogSink::attach() {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::addSink(sink);
    return sink;
}

}  // namespace engine
