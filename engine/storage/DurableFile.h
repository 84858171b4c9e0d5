#pragma once
// Writes a whole file so that, even across a crash or a power cut, its path holds either the
// complete new bytes or what it held before, never a cut file: the bytes go to a temporary file
// beside it, are flushed to the disk, and the temporary file is renamed over the path.
#include <cstddef>
#include <string>

namespace engine {

// False, with the reason in *error, when anything fails; the temporary file is then removed and
// the path is left as it was.
bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

}  // namespace engine
