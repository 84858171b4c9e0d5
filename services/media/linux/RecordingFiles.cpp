/*
 * Makes uniquely named files in the temporary folder, each with an open descriptor whose lock
 * marks it as in use, and later finds the ones nobody locks any more. The scan sifts entries by
 * name first, then opens each match to check its type, owner, age and lock. Whether a found file
 * can be played is a separate question, answered by having FFmpeg read it.
 */
#include "services/media/linux/RecordingFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace services {
namespace {

std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : folder;
}

// Strictly longer than both parts together: 19 + 4 characters leave nothing in between, so a match
// has at least 24.
bool namedAsRecording(const std::string& name) {
    const std::string prefix = RecordingFiles::PREFIX, suffix = RecordingFiles::SUFFIX;
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

// Opened without following a link: a link planted under that name is nobody's recording.
bool heldByNobody(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                std::time(nullptr) - st.st_mtime >= RecordingFiles::SETTLE_SECONDS;
    // LOCK_NB makes a lock held elsewhere fail at once instead of stalling the scan. The lock
    // belongs to the open file description, so a recorder in this same process is noticed too.
    if (free) free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // the lock (if taken) goes with it
    return free;
}

}  // namespace

std::string RecordingFiles::create(int& lockDescriptor) {
    lockDescriptor = -1;
    std::string pattern = (temporaryFolder() / (std::string(PREFIX) + "XXXXXX" + SUFFIX)).string();
    // Fills in the six X in place, so pattern becomes the real path; the suffix length tells it
    // where they end.
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(std::string(SUFFIX).size()), O_CLOEXEC);
    if (fd < 0) return {};
    ::flock(fd, LOCK_EX | LOCK_NB);
    lockDescriptor = fd;
    return pattern;
}

// Setting the descriptor to -1 makes a second call do nothing, rather than close a number that may
// since have been reused.
void RecordingFiles::unlock(int& lockDescriptor) {
    if (lockDescriptor >= 0) ::close(lockDescriptor);
    lockDescriptor = -1;
}

std::vector<std::string> RecordingFiles::left() {
    std::vector<std::string> found;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder(), ec)) {
        const std::string path = entry.path().string();
        if (namedAsRecording(entry.path().filename().string()) && heldByNobody(path)) found.push_back(path);
    }
    return found;
}

bool RecordingFiles::playable(const std::string& path) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), av_find_input_format("mp4"), nullptr) < 0) return false;
    // An unknown duration is a negative value in FFmpeg, so it fails here as well.
    bool ok = avformat_find_stream_info(input, nullptr) >= 0 && input->duration > 0;
    bool pictures = false;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        pictures |=
            stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->codecpar->width > 0 && stream->nb_frames > 0;
    }
    avformat_close_input(&input);
    return ok && pictures;
}

}  // namespace services
