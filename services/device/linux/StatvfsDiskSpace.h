#pragma once
// Free megabytes of the file system that holds the gallery's folder (GalleryFiles::defaultRoot:
// --gallery-dir, else the XDG pictures folder), by statvfs; a folder not created yet is measured at its nearest
// existing parent. The "free-mb" setting (--free-mb N) replaces the measurement, so the storage
// rules can be tried without filling a disk. Both settings are read on every query.
#include <string>

#include "services/device/DiskSpace.h"

namespace services {

class StatvfsDiskSpace : public DiskSpace {
public:
    long long freeMegabytes() const override;

    // Where the measurement is taken.
    static std::string galleryFolder();
    // Space available to an unprivileged process on the file system holding path; -1 on failure.
    static long long freeMegabytesAt(const std::string& path);
};

}  // namespace services
