#pragma once
// One log for the whole app. Lines go to every attached sink; the console sink is attached by
// the host, tests attach a capture sink to read what was written.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
};

class Log {
public:
    static void info(std::string_view line);
    static void error(std::string_view line);
    static void write(LogLevel level, std::string_view line);

    // Switching logging off drops lines before they reach any sink.
    static void enabled(bool on);
    static bool enabled();

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
};

class ConsoleLogSink : public LogSink {
public:
    void write(LogLevel level, std::string_view line) override;
};

class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool isOpen() const { return _file != nullptr; }
    // Why the file is not open; empty when it is.
    const std::string& problem() const { return _problem; }
    void write(LogLevel level, std::string_view line) override;

private:
    std::FILE* _file = nullptr;
    std::string _problem;
};

// Keeps every line in memory; lines may arrive from worker threads.
class CaptureLogSink : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, std::string_view line) override;
    std::vector<Line> lines() const;
    bool contains(std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();
    // Attaches a fresh capture sink to the log and returns it.
    static std::shared_ptr<CaptureLogSink> attach();

private:
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
};

}  // namespace engine
