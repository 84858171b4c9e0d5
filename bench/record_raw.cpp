// record_raw: the recorder as a program of its own, so the recording benchmark can time it as a
// whole process against the ffmpeg command line doing the same job.
//
//   record_raw FRAMES.rgba SOUND.f32 WIDTH HEIGHT COUNT OUT.mp4
//
// FRAMES.rgba holds raw RGBA pictures of WIDTH × HEIGHT, rows top-down as raw video has them;
// COUNT frames are recorded, the file looped as often as it takes. SOUND.f32 holds interleaved
// stereo float samples at the app's rate, sent in buffers of 1024 the way the microphone sends
// them ("-" for none: the track is then silent, as when there is no microphone). Each frame is
// read from the file, turned bottom-up as the GPU hands it to the recorder, and committed with the
// timestamp of its place at the app's frame rate. The recorder has the app's settings and keeps
// every frame (as a stepped run does): nothing is dropped, the program only goes as fast as the
// encoder takes frames. Exit status 0 once the file is complete; 1 with a line on stderr otherwise.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "engine/render/Texture.h"
#include "hud/ScreenGameplay.h"
#include "services/media/linux/FfmpegMp4Recorder.h"

namespace {

constexpr long long SECOND_NS = 1'000'000'000LL;
constexpr int SOUND_BUFFER = 1024;

int fail(const std::string& message) {
    std::fprintf(stderr, "record_raw: %s\n", message.c_str());
    return 1;
}

// A file mapped whole for reading; its pages are faulted in up front, as a read would.
struct Mapped {
    const uint8_t* data = nullptr;
    size_t size = 0;

    explicit Mapped(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) {
                data = static_cast<const uint8_t*>(at);
                size = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~Mapped() {
        if (data) ::munmap(const_cast<uint8_t*>(data), size);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
};

// The app's recording settings.
services::RecorderSettings appSettings(int width, int height) {
    services::RecorderSettings s;
    s.width = width;
    s.height = height;
    s.frameRate = ScreenGameplay::VIDEO_FRAME_RATE;
    s.sampleRate = ScreenGameplay::AUDIO_SAMPLE_RATE;
    s.channelCount = ScreenGameplay::AUDIO_CHANNELS;
    s.videoBitRate = ScreenGameplay::VIDEO_BIT_RATE;
    s.keyFrameInterval = ScreenGameplay::KEY_FRAME_INTERVAL;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) return fail("usage: record_raw FRAMES.rgba SOUND.f32|- WIDTH HEIGHT COUNT OUT.mp4");
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), count = std::atoi(argv[5]);
    std::error_code ec;
    const std::filesystem::path out = std::filesystem::absolute(argv[6], ec);
    if (width <= 0 || height <= 0 || count <= 0) return fail("WIDTH, HEIGHT and COUNT must be positive");
    const size_t row = static_cast<size_t>(width) * 4, frameBytes = row * static_cast<size_t>(height);
    const Mapped frames(argv[1]);
    if (!frames.data || frames.size < frameBytes) return fail("cannot read whole frames from " + std::string(argv[1]));
    const size_t distinct = frames.size / frameBytes;
    const bool withSound = std::strcmp(argv[2], "-") != 0;
    const Mapped soundFile(withSound ? argv[2] : "/dev/null");
    if (withSound && !soundFile.data) return fail("cannot read " + std::string(argv[2]));
    const std::span<const float> sound(reinterpret_cast<const float*>(soundFile.data), soundFile.size / sizeof(float));

    // The recorder writes into the temporary folder: the output's, so both sides of the
    // benchmark write where they read.
    ::setenv("TMPDIR", out.parent_path().c_str(), 1);
    const services::RecorderSettings settings = appSettings(width, height);
    std::string recorded;
    {
        services::FfmpegMp4Recorder recorder(settings, services::FfmpegMp4Recorder::QUEUE_FRAMES,
                                             services::FramePolicy::KeepEvery);
        if (recorder.path().empty()) return fail("cannot create the recording's file");
        recorded = recorder.path();
        // The recorder's threads yield to the frame loop, a niceness below this thread's; this
        // thread, standing in for the frame loop, then takes theirs, so the whole program runs at
        // one priority, as the peer it is timed against.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                      ::getpriority(PRIO_PROCESS, 0) + services::FfmpegMp4Recorder::ENCODER_NICENESS);

        engine::Texture frame(width, height);
        const size_t channels = static_cast<size_t>(settings.channelCount);
        const long long bufferNs = SOUND_BUFFER * SECOND_NS / settings.sampleRate;
        size_t soundAt = 0;
        long long soundTime = 0;
        for (int i = 0; i < count; ++i) {
            const long long at = i * SECOND_NS / settings.frameRate;
            for (; soundAt < sound.size() && soundTime <= at; soundTime += bufferNs) {
                const size_t n = std::min(sound.size() - soundAt, SOUND_BUFFER * channels);
                recorder.commitSamples(sound.subspan(soundAt, n), soundTime);
                soundAt += n;
            }
            const uint8_t* picture = frames.data + (static_cast<size_t>(i) % distinct) * frameBytes;
            uint8_t* pixels = frame.pixels().data();
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels + static_cast<size_t>(height - 1 - y) * row, picture + static_cast<size_t>(y) * row,
                            row);
            recorder.commitFrame(frame, at);
        }
        recorder.finishWriting();
        if (recorder.droppedFrames() != 0) return fail("frames were dropped");
    }  // waits for the file
    if (std::filesystem::file_size(recorded, ec) == 0 || ec) {
        std::filesystem::remove(recorded, ec);
        return fail("the recording failed");
    }
    std::filesystem::rename(recorded, out, ec);
    if (ec) return fail("cannot move the recording to " + out.string() + ": " + ec.message());
    return 0;
}
