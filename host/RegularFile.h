#pragma once
// Files from outside that the host reads whole (a scenario's pictures to pick) are regular files:
// looked at through a descriptor opened without waiting, so a FIFO with no writer or a device
// never holds the start.
#include <string>

namespace host {

// Empty for a regular file that can be opened for reading; else the reason, reading on from the
// path: "names /tmp/pipe, which is not a regular file".
std::string regularFileProblem(const std::string& path);

}  // namespace host
