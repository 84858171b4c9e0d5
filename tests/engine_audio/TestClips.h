#pragma once
// Audio files for tests, written with libsndfile: a sine of a given length, rate and channel
// count in any of the formats the app reads.
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS, ...
inline bool writeSine(const std::string& path, double seconds, int rate = 48000, int channels = 1,
                      float amplitude = 0.5f, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, double hertz = 440.0) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(std::llround(seconds * rate));
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (sf_count_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f * channels + c)] =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * hertz * static_cast<double>(f) / rate));
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

}  // namespace testing_support
