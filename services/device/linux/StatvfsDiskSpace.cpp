#include "services/device/linux/StatvfsDiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/gallery/GalleryFiles.h"

namespace services {

std::string StatvfsDiskSpace::galleryFolder() { return GalleryFiles::defaultRoot(); }

long long StatvfsDiskSpace::freeMegabytesAt(const std::string& path) {
    std::error_code ec;
    std::filesystem::path probe = std::filesystem::absolute(path, ec);
    if (ec) probe = path;
    while (!std::filesystem::exists(probe, ec) && probe.has_parent_path() && probe != probe.parent_path())
        probe = probe.parent_path();
    struct statvfs fs {};
    if (statvfs(probe.c_str(), &fs) != 0) return -1;
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return static_cast<long long>(bytes / (1024ull * 1024ull));
}

long long StatvfsDiskSpace::freeMegabytes() const {
    if (auto forced = engine::Settings::find("free-mb")) {
        const int value = engine::Settings::getInt("free-mb", -1);
        if (value >= 0) return value;
        engine::Log::error("--free-mb needs a whole number of megabytes, not '" + *forced + "'");
    }
    const std::string folder = galleryFolder();
    const long long free = freeMegabytesAt(folder);
    if (free >= 0) return free;
    engine::Log::error("Cannot tell the free space of " + folder + ": " + std::strerror(errno));
    return 0;
}

DiskSpace& Services::diskSpace() {
    if (auto* d = bound<DiskSpace>()) return *d;
    bind<DiskSpace>(std::make_shared<StatvfsDiskSpace>());
    return *bound<DiskSpace>();
}

}  // namespace services
