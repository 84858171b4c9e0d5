#pragma once
// Free megabytes of the file system that holds the gallery's folder, by statvfs; a folder not
// created yet is measured at its nearest existing parent. A forced figure (--free-mb N) replaces
// the measurement, so the storage rules can be tried without filling a disk.
#include <optional>
#include <string>

#include "services/device/DiskSpace.h"

namespace services {

class StatvfsDiskSpace : public DiskSpace {
public:
    explicit StatvfsDiskSpace(std::string galleryFolder, std::optional<long long> forcedMegabytes = std::nullopt)
        : _galleryFolder(std::move(galleryFolder)), _forcedMegabytes(forcedMegabytes) {}

    long long freeMegabytes() const override;

    // Where the measurement is taken.
    const std::string& galleryFolder() const { return _galleryFolder; }
    // Space available to an unprivileged process on the file system holding path; -1 on failure.
    static long long freeMegabytesAt(const std::string& path);

private:
    std::string _galleryFolder;
    std::optional<long long> _forcedMegabytes;
};

}  // namespace services
