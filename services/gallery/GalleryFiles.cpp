/*
 * Locates the user's pictures folder, saves bytes under a name not yet taken, and reads picked
 * files. writeNew() first stores everything in a hidden file inside the album folder, then tries
 * names built by fillValue() and fill() until one can be claimed. readRegularFile() opens without
 * blocking and checks the descriptor before it reads. The functions share no state; the save and
 * read paths hand their failures back as text in the caller's error string.
 */
#include "services/gallery/GalleryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"

namespace services {
namespace {

// Bounds the search for a name: attempts stop at 9,999, which is 9,999 tries with a "{0}" pattern
// and 10,000 without.
constexpr int MAX_ATTEMPTS = 10'000;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs; empty when absent.
std::string xdgPicturesDir(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (config.empty()) return {};
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With home /home/u, "$HOME/Pictures" becomes /home/u/Pictures; 5 is the length of
        // "$HOME".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A relative value is passed over and the search goes on with the next line.
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}

// write may take fewer bytes than offered, so the loop continues from done. An empty vector goes
// straight to the fsync.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // EINVAL means the descriptor does not support syncing, which is not counted as a failed
    // write.
    return ::fsync(fd) == 0 || errno == EINVAL;
}

const char* kindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

}  // namespace

// Order of choice: the configured folder, then Pictures in the home folder, then Pictures in the
// app's persistent data when HOME is unset or empty.
std::string GalleryFiles::defaultRoot() {
    const std::string home = environment("HOME");
    if (std::string pictures = xdgPicturesDir(home); !pictures.empty()) return pictures;
    if (!home.empty()) return home + "/Pictures";
    return engine::DataFolders::join(engine::DataFolders::persistent(), "Pictures");
}

// Keeps a name to a single path component: a slash, "." or ".." would lead out of the intended
// folder, and a NUL would cut the name short in the system calls.
bool GalleryFiles::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Without "{0}" the value goes before the extension: "trip.jpg" with "7" gives "trip_7.jpg", and
// "trip" gives "trip_7". A leading dot is not taken for an extension, so ".trip" gives ".trip_7".
std::string GalleryFiles::fill(const std::string& pattern, const std::string& value) {
    if (auto at = pattern.find("{0}"); at != std::string::npos) {
        std::string name = pattern;
        while ((at = name.find("{0}")) != std::string::npos) name.replace(at, 3, value);
        return name;
    }
    if (value.empty()) return pattern;
    const auto dot = pattern.rfind('.');
    if (dot == std::string::npos || dot == 0) return pattern + "_" + value;
    return pattern.substr(0, dot) + "_" + value + pattern.substr(dot);
}

// Attempt 0 gives nothing, 1 the local time stamp, and 2 the stamp followed by "_2", so names stay
// distinct when several files are saved within one second.
std::string GalleryFiles::fillValue(std::time_t when, int attempt) {
    if (attempt <= 0) return {};
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return attempt == 1 ? std::string(stamp) : std::string(stamp) + "_" + std::to_string(attempt);
}

// Returns the path of the new file, or nullopt with error set.
std::optional<std::string> GalleryFiles::writeNew(const std::string& root, const std::string& album,
                                                  const std::string& pattern, const std::vector<uint8_t>& bytes,
                                                  std::string& error) {
    if (!isPlainName(album)) {
        error = "the album name '" + album + "' is not a plain folder name";
        return std::nullopt;
    }
    if (!isPlainName(pattern)) {
        error = "the file name '" + pattern + "' is not a plain file name";
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::path(root) / album;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the album folder " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    // The bytes go to a hidden file first; linking it to its name either makes a new, whole file
    // or fails because the name is taken, so nothing is ever overwritten or half there.
    std::string temporary = (folder / ".ormaline-save-XXXXXX").string();
    // mkstemp replaces the X's in place, so temporary holds the real name afterwards. The file
    // lies in the album folder because a hard link cannot cross file systems.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write into " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // A gallery file is as readable as any picture the user keeps: mkstemp's 0600 becomes what
    // the user's umask gives a new file.
    ::fchmod(fd, static_cast<mode_t>(engine::userFileMode()));
    const bool written = writeAll(fd, bytes);
    // Kept because close and unlink may change errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        error = "cannot write into " + folder.string() + ": " + std::strerror(writeErrno);
        return std::nullopt;
    }
    // Taken once, so the attempts share one stamp and differ only in their number.
    const std::time_t now = std::time(nullptr);
    const bool placeholder = pattern.find("{0}") != std::string::npos;
    // A pattern with "{0}" starts at 1, since attempt 0 would fill it with nothing; any other
    // pattern is first tried as it stands.
    for (int attempt = placeholder ? 1 : 0; attempt < MAX_ATTEMPTS; ++attempt) {
        const std::string name = fill(pattern, fillValue(now, attempt));
        if (!isPlainName(name)) break;
        const std::string target = (folder / name).string();
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            // Only the hidden name has been removed; the data lives on under target.
            return target;
        }
        if (errno == EEXIST) continue;
        // EMLINK: the browser's file systems answer every link so.
        if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != ENOSYS && errno != EMLINK) {
            error = "cannot name the file " + target + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
        // A file system without hard links: claim the name exclusively and write it there.
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Another file may hold the name already; O_EXCL makes that an error instead of opening
        // it, and the next name is tried.
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) {
            error = "cannot create " + target + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
        const bool ok = writeAll(out, bytes);
        ::close(out);
        ::unlink(temporary.c_str());
        // Here target is visible while it is being written, so a partial file must be removed.
        // O_EXCL ensures it is the one created by this call.
        if (!ok) {
            ::unlink(target.c_str());
            error = "cannot write " + target;
            return std::nullopt;
        }
        return target;
    }
    ::unlink(temporary.c_str());
    error = "no free file name for '" + pattern + "' in " + folder.string();
    return std::nullopt;
}

// Gives true with the contents in bytes, or false with error set; on false, bytes may hold a
// partial read.
bool GalleryFiles::readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                   std::string& error) {
    // Without O_NONBLOCK, open(2) itself would wait on a FIFO; the descriptor is looked at first.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        const int openErrno = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))  // a socket cannot be opened at all
            error = std::string("it is ") + kindOfFile(st.st_mode) + ", not a regular file";
        else error = std::strerror(openErrno);
        return false;
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is checked before the buffer is allocated; a file of exactly maxBytes is accepted.
    if (!regular || static_cast<uint64_t>(st.st_size) > maxBytes) {
        error = !regular ? std::string("it is ") + kindOfFile(st.st_mode) + ", not a regular file"
                         : "the file is " + std::to_string(st.st_size) + " bytes, too large";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The size seen by fstat is the ceiling: bytes appended since then are not read.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<size_t>(n);
    }
    // Drops the unread tail: if 100 bytes were expected and the file ended after 60, 60 remain.
    bytes.resize(done);
    ::close(fd);
    return true;
}

}  // namespace services
