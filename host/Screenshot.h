#pragma once
// --screenshot: the last rendered frame of the screen, as a PNG file.
#include <string>

namespace host {

// false (and a log line) when there is no frame to read or the file cannot be written.
bool writeScreenshot(const std::string& path);

// Runs at the end of every host while the GPU context still exists: --screenshot. The run's exit
// code, or 1 when the screenshot it asked for could not be written.
int finishRun(int exitCode);

}  // namespace host
