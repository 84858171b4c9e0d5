/*
 * Decodes sound files with libsndfile into clips of interleaved float samples. A resource path is
 * resolved to a file on disk and loaded as one, while bytes in memory are read through a set of
 * callbacks; both routes end in the same decode step, which also closes the handle. A load that
 * fails returns null after logging a line. Releasing or destroying a clip first makes the mixer
 * drop the buffer it made from the samples.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolders.h"

namespace engine {
namespace {

// A clip is decoded whole into memory; anything longer than an hour of 48 kHz stereo is not a
// sound this app ships, and refusing it keeps a corrupt header from asking for gigabytes.
constexpr sf_count_t MAX_SAMPLES = sf_count_t(48000) * 2 * 3600;

// libsndfile reads bundle entries through these callbacks over a byte buffer.
struct MemoryReader {
    // Held by reference, so the bytes must outlive the open handle; fromMemory keeps both until
    // decode has closed it.
    const std::vector<uint8_t>& bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes.size());
    sf_count_t next = offset;
    if (whence == SEEK_CUR) next = r->position + offset;
    else if (whence == SEEK_END) next = size + offset;
    // Landing exactly on the end is allowed, and a refused seek leaves the position alone. With
    // 100 bytes, SEEK_END with -10 gives 90, and with 1 gives 101, which is refused.
    if (next < 0 || next > size) return -1;
    r->position = next;
    return next;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes.size());
    // Reads near the end come up short: at position 90 of 100, a request for 64 bytes yields 10,
    // and the next yields 0, which means end of file.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - r->position));
    if (n > 0) std::memcpy(out, r->bytes.data() + r->position, static_cast<size_t>(n));
    r->position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return static_cast<MemoryReader*>(user)->position; }

// Decodes an open file into a clip, or explains in `why` what is wrong with it. Closes the file.
std::shared_ptr<AudioClip> decode(SNDFILE* file, const SF_INFO& info, const std::string& name, std::string& why) {
    std::shared_ptr<AudioClip> clip;
    if (info.channels <= 0 || info.samplerate <= 0) {
        why = "no channels or sample rate";
    } else if (info.frames < 0 || info.frames * info.channels > MAX_SAMPLES) {
        why = "too long to hold in memory";
    } else {
        // The limit checked above counts samples, not frames: 345,600,000 of them, so a mono file
        // at 48 kHz may run two hours.
        std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
        // Keep the decoded range in [-1, 1] whatever the source's sample format.
        sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
        // A truncated file can give fewer frames than its header promised. If 1,000 stereo frames
        // were promised and 600 arrive, 1,200 samples stay and the zero-filled tail goes.
        interleaved.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0) * info.channels));
        int channels = info.channels;
        if (channels > 2) {
            // The mixer plays mono and stereo; wider layouts are folded to mono.
            std::vector<float> mono(interleaved.size() / static_cast<size_t>(channels));
            for (size_t f = 0; f < mono.size(); ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += interleaved[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                // Averaging instead of summing keeps the folded sample within [-1, 1].
                mono[f] = sum / static_cast<float>(channels);
            }
            interleaved = std::move(mono);
            channels = 1;
        }
        clip = std::make_shared<AudioClip>(name, info.samplerate, channels, std::move(interleaved));
    }
    sf_close(file);
    return clip;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : _name(std::move(name)), _sampleRate(sampleRate), _channels(channels), _samples(std::move(samples)) {}

AudioClip::~AudioClip() { AudioMixer::forgetBuffer(*this); }

float AudioClip::length() const {
    if (_sampleRate <= 0) return 0.0f;
    // Divided as double to keep precision on long clips; 66,150 frames at 44,100 Hz give 1.5
    // seconds.
    return static_cast<float>(static_cast<double>(frames()) / _sampleRate);
}

void AudioClip::release() {
    AudioMixer::forgetBuffer(*this);
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<float>().swap(_samples);
    _released = true;
}

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // The error code overload keeps a failed lookup from throwing; the result only picks the
        // log message.
        std::error_code ec;
        const bool exists = std::filesystem::is_regular_file(path, ec);
        Log::info(exists ? "[AudioClip](fromFile) Not an audio file: \"" + path + "\" (" + sf_strerror(nullptr) + ")"
                         : "[AudioClip](fromFile) No audio file at \"" + path + "\"");
        return nullptr;
    }
    std::string why;
    auto clip = decode(file, info, path, why);
    if (!clip) Log::info("[AudioClip](fromFile) Cannot use \"" + path + "\": " + why);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromMemory(const std::vector<uint8_t>& bytes, const std::string& name) {
    MemoryReader reader{bytes};
    // The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) {
        Log::info("[AudioClip](fromMemory) Not audio: \"" + name + "\" (" + sf_strerror(nullptr) + ")");
        return nullptr;
    }
    std::string why;
    auto clip = decode(file, info, name, why);
    if (!clip) Log::info("[AudioClip](fromMemory) Cannot use \"" + name + "\": " + why);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromResources(const std::string& path) {
    if (!path.empty()) {
        for (const char* extension : {".wav", ".flac", ".ogg"}) {
            const std::string file = DataFolders::join(DataFolders::shipped(), path + extension);
            std::error_code ec;
            // The first file that exists decides: if it cannot be decoded, the result is null and
            // later extensions are not tried.
            if (std::filesystem::is_regular_file(file, ec)) return fromFile(file);
        }
    }
    Log::info("[AudioClip](fromResources) No audio clip \"" + path + "\" in the resources folder");
    return nullptr;
}

}  // namespace engine
