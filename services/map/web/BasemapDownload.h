#pragma once
// The offline basemap's data for the page: fetched from the site (basemap.bin, beside the page)
// the first time the map needs it, streamed into a file of the page's lasting storage as it
// arrives (never whole in the program's memory), and kept only when its size and SHA-256 are those
// of the site's manifest (basemap.json, written by the web build); a cut-short or corrupt
// download is removed. A later visit uses the stored copy without fetching it again, unless the
// site's manifest names other data. Main thread only; one download at a time.
#include <cstdint>
#include <functional>
#include <string>

namespace services {

struct BasemapFetch {
    std::string manifestUrl = "basemap.json";  // relative to the page
    std::string dataUrl = "basemap.bin";
    std::string storedPath;  // where the checked file is kept; "<path>.part" while it arrives
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    // ok: the file at storedPath is checked; downloaded: it came now (false: it was stored).
    // why: what was refused when !ok.
    std::function<void(bool ok, bool downloaded, const std::string& why)> done;
};

void fetchBasemap(BasemapFetch fetch);

}  // namespace services
