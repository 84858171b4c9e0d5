#include "engine/storage/RegularFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Opens path for reading if it is a regular file; -1 with the reason otherwise. sizeOut gets the
// size fstat gives.
int openRegular(const std::string& path, uint64_t& sizeOut, std::string& why) {
    why.clear();
    // Non-blocking, so that opening a FIFO nobody writes to returns at once instead of waiting
    // for a writer; fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    } else {
        sizeOut = static_cast<uint64_t>(info.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

// Reads until the end of the file or until limit bytes are in; bytes holds what was read.
bool readUpTo(int fd, size_t sizeHint, size_t limit, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.resize(std::min(std::max<size_t>(sizeHint, 1), limit));
    size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return true;
}

}  // namespace

bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = openRegular(path, size, why);
    if (fd < 0) return false;
    bool ok = false;
    if (size > maxBytes) {
        why = "the file is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
    } else if (readUpTo(fd, static_cast<size_t>(size) + 1, maxBytes + 1, bytes, why)) {
        // One byte more than allowed was asked for, so a file that grew since fstat is noticed.
        ok = bytes.size() <= maxBytes;
        if (!ok) {
            why = "the file grew past the " + std::to_string(maxBytes) + " bytes allowed";
            bytes.clear();
        }
    }
    ::close(fd);
    return ok;
}

bool readRegularFileStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = openRegular(path, size, why);
    if (fd < 0) return false;
    const bool ok = readUpTo(fd, count, count, bytes, why);
    ::close(fd);
    return ok;
}

}  // namespace engine
