#include "host/QuietAudioLibraries.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/RunStart.h"

namespace host {
namespace {

void toLogFile(const char* file, int line, const char* function, int, const char* format, ...) {
    const auto& sink = logFileSink();
    if (!sink) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink->write(engine::LogLevel::Info, std::string("ALSA: ") + (function ? function : "") + " (" + (file ? file : "") +
                                            ":" + std::to_string(line) + "): " + text);
}

}  // namespace

void quietAudioLibraries() {
    snd_lib_error_set_handler(toLogFile);
    // OpenAL Soft has no hook for its lines, only a level; a user who set one keeps it.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

}  // namespace host
