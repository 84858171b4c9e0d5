#include "services/location/linux/TrackSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace services {
namespace {

// An open descriptor, closed with its holder.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

int openWithoutWaiting(const std::string& path) {
    // O_NONBLOCK: neither a FIFO without a writer nor a serial line without carrier holds the
    // open; O_NOCTTY: a terminal device never becomes the app's controlling terminal.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

std::string sizeProblem(const std::string& path, const struct stat& st) {
    if (static_cast<std::uintmax_t>(st.st_size) <= MAX_TRACK_BYTES) return {};
    return "names " + path + ", which is larger than " + std::to_string(MAX_TRACK_BYTES >> 20) +
           " MB: no track is that long";
}

TrackSourceCheck examine(const std::string& kind, const std::string& path, int fd) {
    TrackSourceCheck check;
    struct stat st {};
    if (fd < 0) {
        check.problem = "names " + path + ", which cannot be read (" + std::strerror(errno) + ")";
        return check;
    }
    if (::fstat(fd, &st) != 0) {
        check.problem = "names " + path + ", which cannot be looked at (" + std::strerror(errno) + ")";
        return check;
    }
    if (S_ISREG(st.st_mode)) {
        check.problem = sizeProblem(path, st);
        return check;
    }
    if (S_ISDIR(st.st_mode)) {
        check.problem = "names " + path + ", which is a folder, not a file";
        return check;
    }
    if (kind == "nmea" && S_ISCHR(st.st_mode)) {
        if (::isatty(fd)) {
            check.kind = TrackSourceKind::SerialDevice;
            return check;
        }
        check.problem = "names " + path +
                        ", a device that is no serial port: an NMEA source is a file or a receiver "
                        "such as /dev/ttyUSB0";
        return check;
    }
    check.problem =
        "names " + path + ", which is not a regular file" + (kind == "nmea" ? " or a serial receiver" : std::string());
    return check;
}

}  // namespace

TrackSourceCheck checkTrackSource(const std::string& kind, const std::string& path) {
    Descriptor fd(openWithoutWaiting(path));
    return examine(kind, path, fd.get());
}

bool readTrackFile(const std::string& path, std::string& text, std::string& error) {
    Descriptor fd(openWithoutWaiting(path));
    // Only a regular file is read whole; the same descriptor is looked at and read, so what was
    // checked is what is read.
    const TrackSourceCheck check = examine("gpx", path, fd.get());
    if (!check.problem.empty()) {
        error = "the location source " + check.problem;
        return false;
    }
    text.clear();
    // A file that grows while it is read stops at the limit all the same.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path + " (" + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0) return true;
        if (text.size() + static_cast<size_t>(n) > MAX_TRACK_BYTES) {
            error = path + " grew past " + std::to_string(MAX_TRACK_BYTES >> 20) + " MB while it was read";
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace services
