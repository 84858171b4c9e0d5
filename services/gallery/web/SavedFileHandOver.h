#pragma once
// A page's album lives in the browser's storage, where the phone's own gallery never looks: so a
// photo or video the gallery saved is also handed to the user. Where the browser shares files
// (navigator.canShare says yes: phones) the share sheet offers it to the phone's gallery and apps;
// elsewhere it is downloaded, under the name the gallery gave it. Sharing needs the user's
// activation, which the tap that saved gives for a few seconds: a save that comes later (a video
// still being written) is downloaded instead. A closed share sheet is the user's answer (a log
// line); a share the browser refuses becomes a download. The album's copy stays either way.
#include <cstdint>
#include <string>
#include <vector>

namespace services {

class SavedFileHandOver {
public:
    // Main thread: the file the gallery wrote at path, with its bytes.
    static void handOver(const std::string& path, const std::vector<uint8_t>& bytes);

    // The file's type by its extension, for the browser (the share sheet accepts listed types only).
    static const char* typeOf(const std::string& name);

    // From the page: how hand-over `id` ended.
    enum class Outcome { Downloaded = 0, Shared = 1, ShareClosed = 2, ShareRefusedDownloaded = 3 };
    static void ended(int id, Outcome outcome);
};

}  // namespace services
