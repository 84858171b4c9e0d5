#include "engine/storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {
namespace {

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string* error) {
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "cannot create " + temporary);

    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    std::string reason;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = fail(&reason, "cannot write " + temporary);
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = fail(&reason, "cannot flush " + temporary);
    if (::close(fd) != 0 && ok) ok = fail(&reason, "cannot close " + temporary);
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = fail(&reason, "cannot rename " + temporary);
    if (!ok) {
        ::unlink(temporary.c_str());
        if (error) *error = reason;
        return false;
    }
    // The rename itself lives in the folder; flush that too so the new name survives a power cut.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
