#pragma once
// Writes a whole file so that, even across a crash or a power cut, its path holds either the
// complete new bytes or what it held before, never a cut file: the bytes go to a temporary file
// beside it, are flushed to the disk, and the temporary file is renamed over the path.
//
// The temporary file has a name of its own, made unique the way mkstemp makes them (the path,
// ".part-" and six random letters or digits, created only if no such file exists), and is created
// with the user's umask like the file it becomes. A process killed in the middle leaves it
// behind: removeUnfinishedWrites clears such leftovers from a folder at the next start.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// False, with the reason in *error, when anything fails; the temporary file is then removed and
// the path is left as it was.
bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// The permission bits a new file gets from the user's umask (0666 less the umask), for a file
// made with a mode of its own first (mkstemp makes 0600) that the user's other programs should
// see as they see any file the user makes. Read without changing the umask, so it is safe from
// any thread.
unsigned userFileMode();

// Whether a file name is that of a temporary file of writeFileDurably.
bool isUnfinishedWrite(std::string_view name);
// Removes the temporary files of writes that never finished from folder (not below it) and
// returns how many it removed. Only for a folder that nothing else writes into at the time.
size_t removeUnfinishedWrites(const std::string& folder);

}  // namespace engine
