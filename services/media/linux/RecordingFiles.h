#pragma once
// The files recordings are written into on this machine: "ormaline-recording-XXXXXX.mp4" in the
// temporary folder, each locked (an advisory lock on an open descriptor) for as long as its
// recorder lives. The lock goes with the process, so a later run tells a file that is still being
// written, in any run, from one that a run which crashed or was killed left behind.
#include <string>
#include <vector>

namespace services {

class RecordingFiles {
public:
    static constexpr const char* PREFIX = "ormaline-recording-";
    static constexpr const char* SUFFIX = ".mp4";
    // A file this young may be one a recorder has just made and not yet locked.
    static constexpr int SETTLE_SECONDS = 5;

    // A new, empty, locked file; an empty path (and -1) when none could be made. The caller
    // closes the descriptor when the file is no longer its recorder's.
    static std::string create(int& lockDescriptor);
    static void unlock(int& lockDescriptor);

    // This user's regular files of that name in the temporary folder that no one holds.
    static std::vector<std::string> left();

    // Whether FFmpeg opens the file as an MP4 with a video stream that has pictures and a length:
    // a file whose writer stopped before the index ("moov atom not found") is not.
    static bool playable(const std::string& path);
};

}  // namespace services
