#pragma once
// Reading a file that someone else may have put under the name: only a regular file is read, and
// never more than the caller allows. The file is opened without blocking, so a FIFO that nobody
// writes to (or a device) under the name is refused at once instead of holding up the caller,
// and one that is larger than allowed is refused before a byte of it is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The whole file; false, with the reason in why, for anything but a regular file of at most
// maxBytes (one that grows past it while being read is refused too). why is left empty when
// there is no file at all, which is an ordinary case for most callers.
bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why);

// At most count bytes from the start of a regular file (fewer when it is shorter); false, with
// the reason (empty when there is no file), as readRegularFile.
bool readRegularFileStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes, std::string& why);

}  // namespace engine
