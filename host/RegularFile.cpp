/*
 * Opens the path, examines the open descriptor rather than looking the name up again, and closes
 * it before judging the type; no content is read.
 */
#include "host/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string regularFileProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "names " + path + ", which cannot be read (" + std::strerror(errno) + ")";
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    // Saved before close(), which may overwrite errno and so change the reason reported.
    const int lookError = errno;
    ::close(fd);
    if (!looked) return "names " + path + ", which cannot be looked at (" + std::strerror(lookError) + ")";
    if (S_ISDIR(st.st_mode)) return "names " + path + ", which is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "names " + path + ", which is not a regular file";
    return {};
}

}  // namespace host
