#pragma once
// The file side of the gallery: where albums live, which names are safe, writing a file into an
// album under a pattern without ever replacing what is there, and reading a picked file.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace services {

class GalleryFiles {
public:
    // The XDG pictures folder ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Pictures, else a
    // "Pictures" folder in the data folder: where albums live unless the host is told otherwise.
    static std::string defaultRoot();

    // An album or a file-name pattern is one plain name: not empty, no '/', not "." or "..".
    static bool isPlainName(const std::string& name);

    // The pattern with "{0}" replaced by value; without "{0}", value goes before the extension
    // (joined by '_') unless it is empty.
    static std::string fill(const std::string& pattern, const std::string& value);
    // The value for the attempt'th try: the local date and time ("20240504_170309"), then the
    // same with "_2", "_3", ...
    static std::string fillValue(std::time_t when, int attempt);

    // Writes bytes as a new file in root/album named by the pattern. The file appears whole or not
    // at all, and never in place of an existing one. The written path, or nothing (with the reason).
    static std::optional<std::string> writeNew(const std::string& root, const std::string& album,
                                               const std::string& pattern, const std::vector<uint8_t>& bytes,
                                               std::string& error);

    // The whole of the regular file at path into bytes, when it holds at most maxBytes. Anything
    // else is refused without waiting, with the reason: opening a FIFO to read waits for a writer
    // that may never come, and a device or a socket may never end.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                std::string& error);
};

}  // namespace services
