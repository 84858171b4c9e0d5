#pragma once
// Free space that tests set; counts the queries.
#include "services/device/DiskSpace.h"

namespace services {

class FakeDiskSpace : public DiskSpace {
public:
    long long freeMb = 1000;
    mutable int queries = 0;
    long long freeMegabytes() const override {
        ++queries;
        return freeMb;
    }
};

}  // namespace services
