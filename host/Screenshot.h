#pragma once
// --screenshot: the last rendered frame of the screen, as a PNG file.
#include <string>

namespace host {

// false (and a log line) when there is no frame to read or the file cannot be written.
bool writeScreenshot(const std::string& path);

}  // namespace host
