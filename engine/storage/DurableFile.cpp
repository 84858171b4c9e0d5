#include "engine/storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/storage/DataWrites.h"

namespace engine {
namespace {

constexpr std::string_view kTemporaryMark = ".part-";
constexpr size_t kUniqueLetters = 6;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// Opens a new file beside path under a name nobody has: O_EXCL refuses a name that exists (also
// a link planted under it), so the write never lands in a file someone else made.
int createTemporary(const std::string& path, std::string& temporary) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += kTemporaryMark;
        for (size_t i = 0; i < kUniqueLetters; ++i) temporary += kLetters[random() % kLetters.size()];
        // 0666: the user's umask decides, as for any file the user's programs make.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string* error) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) return fail(error, "cannot create a temporary file beside " + path);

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
    DataWrites::notify();
    return true;
}

unsigned userFileMode() {
    // Linux reports it in the process's status ("Umask:\t0022"); without it, the usual 022.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    return 0666u & ~mask;
}

bool isUnfinishedWrite(std::string_view name) {
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view unique = name.substr(mark + kTemporaryMark.size());
    return unique.size() == kUniqueLetters && unique.find_first_not_of(kLetters) == std::string_view::npos;
}

size_t removeUnfinishedWrites(const std::string& folder) {
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind) || !isUnfinishedWrite(it->path().filename().string())) continue;
        std::error_code gone;
        if (std::filesystem::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

}  // namespace engine
