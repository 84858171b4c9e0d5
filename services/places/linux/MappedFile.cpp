/*
 * Maps a whole regular file read-only in the constructor and unmaps it in the destructor, leaving
 * either data or a reason.
 */
#include "services/places/linux/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace services {

MappedFile::MappedFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type check below then
    // rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        _why = std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        _why = "it is not a regular file with data in it";
    } else {
        // The mapping outlives the descriptor, which is closed on either outcome.
        void* mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            _why = std::strerror(errno);
        } else {
            _data = static_cast<const uint8_t*>(mapped);
            _size = static_cast<size_t>(info.st_size);
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (_data) ::munmap(const_cast<uint8_t*>(_data), _size);
}

}  // namespace services
