#pragma once
// Text from outside the program (saved data, files, answers of servers) in a log line: quoted,
// cut to a short prefix and escaped, so one line never carries a whole file (or the places in
// it) and never breaks into lines of its own. Where the whole text matters it is kept elsewhere
// (a file beside the data), and the log line says where.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Bytes of outside text a log line shows.
constexpr size_t LOG_QUOTE_BYTES = 80;
// A path (a file the user named or picked) is shown whole unless it is absurdly long.
constexpr size_t LOG_QUOTE_PATH_BYTES = 1024;

// "text" in double quotes, with quotes, backslashes, control characters and bytes that are no
// UTF-8 escaped (\", \\, \n, \x01), and so are the characters that would turn or break the
// line where it is read (C1 controls, bidirectional overrides, line separators: \u202e).
// Longer text is cut at a character boundary and followed by "... (N bytes)" with its whole
// length.
std::string quoteForLog(std::string_view text, size_t maxBytes = LOG_QUOTE_BYTES);

// A line already put together with outside text in notations of its own (a step as written in
// JSON, a name between quotes): the characters quoteForLog escapes are escaped as it escapes them,
// but quotes and backslashes are left, as they belong to those notations. Ordinary text comes out
// as it went in; nothing is cut.
std::string escapeForLog(std::string_view line);

}  // namespace engine
