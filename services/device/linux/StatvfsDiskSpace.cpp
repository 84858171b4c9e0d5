/*
 * Measures by climbing to a folder that exists, asking statvfs about it and giving whole MiB. A
 * failed measurement is logged and becomes 0, so no space is taken to be free.
 */
#include "services/device/linux/StatvfsDiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {

long long StatvfsDiskSpace::freeMegabytesAt(const std::string& path) {
    std::error_code ec;
    std::filesystem::path probe = std::filesystem::absolute(path, ec);
    if (ec) probe = path;
    // With only /a present, /a/b/c is measured at /a; the root is its own parent, which ends the
    // climb.
    while (!std::filesystem::exists(probe, ec) && probe.has_parent_path() && probe != probe.parent_path())
        probe = probe.parent_path();
    struct statvfs fs {};
    if (statvfs(probe.c_str(), &fs) != 0) return -1;
    // Widened before multiplying, so the product is not cut to a narrower type.
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return static_cast<long long>(bytes / (1024ull * 1024ull));
}

long long StatvfsDiskSpace::freeMegabytes() const {
    if (_forcedMegabytes) return *_forcedMegabytes;
    const long long free = freeMegabytesAt(_galleryFolder);
    if (free >= 0) return free;
    engine::Log::error("Cannot tell the free space of " +
                       engine::quoteForLog(_galleryFolder, engine::LOG_QUOTE_PATH_BYTES) + ": " + std::strerror(errno));
    return 0;
}

}  // namespace services
