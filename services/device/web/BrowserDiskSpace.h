#pragma once
// Free space in a browser page: what the browser still allows the page to store
// (navigator.storage.estimate(): quota − usage), in whole MiB. The estimate is a promise, and
// freeMegabytes() never waits: it gives the newest answer and asks again when that answer is
// older than REFRESH_SECONDS (one question at a time), so each check the app makes sees a figure
// at most that old. A forced figure (--free-mb N) replaces the estimate, as on the desktop.
#include <optional>

#include "services/device/DiskSpace.h"

namespace services {

class BrowserDiskSpace : public DiskSpace {
public:
    static constexpr double REFRESH_SECONDS = 1.0;

    explicit BrowserDiskSpace(std::optional<long long> forcedMegabytes = std::nullopt);
    ~BrowserDiskSpace() override;

    // 0 until the browser's first answer, and where it gives none (no Storage API: an insecure
    // origin), with a log line.
    long long freeMegabytes() const override;

    // The page's answer to question ticket: bytes allowed and used (negative: no answer).
    static void answered(int ticket, double quota, double usage);

private:
    void _ask() const;

    std::optional<long long> _forcedMegabytes;
    mutable std::optional<long long> _known;
    mutable int _asking = 0;       // the question in flight; 0 when none
    mutable double _askedAt = -1;  // page time (ms) of the last question
    mutable bool _toldUnknown = false;
};

}  // namespace services
