#pragma once
// Free space where captures and recordings are stored (the gallery folder's file system).
namespace services {

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Whole megabytes (MiB) free for the app; 0, with a log line, when it cannot be told.
    virtual long long freeMegabytes() const = 0;
};

// No storage to measure: nothing is free.
class NoDiskSpace : public DiskSpace {
public:
    long long freeMegabytes() const override { return 0; }
};

}  // namespace services
