#pragma once
// A decoded sound: interleaved 32-bit float samples with their rate and channel count. Clips are
// decoded whole (WAV, FLAC, Ogg Vorbis) when loaded; the mixer plays them from memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // nullptr and one log line naming the path when the file is missing or not audio.
    static std::shared_ptr<AudioClip> fromFile(const std::string& path);
    // The same for bytes already in memory (an entry of an asset bundle); name is for the log.
    static std::shared_ptr<AudioClip> fromMemory(const std::vector<uint8_t>& bytes, const std::string& name);
    // The clip of a built-in resource path without extension ("Sound/equip"): the first of
    // .wav, .flac, .ogg that exists under the resources folder; nullptr (and a line) when none does.
    static std::shared_ptr<AudioClip> fromResources(const std::string& path);

    const std::string& name() const { return _name; }
    int sampleRate() const { return _sampleRate; }
    int channels() const { return _channels; }
    int64_t frames() const { return _channels > 0 ? static_cast<int64_t>(_samples.size()) / _channels : 0; }
    // Seconds.
    float length() const;
    const std::vector<float>& samples() const { return _samples; }
    // Frees the samples (and the mixer's copy); a released clip has length 0 and plays nothing.
    void release();
    bool released() const { return _released; }

    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);
    ~AudioClip();

private:
    std::string _name;
    int _sampleRate = 0;
    int _channels = 0;
    std::vector<float> _samples;
    bool _released = false;
    // The mixer's buffer for this clip, made on first play.
    mutable unsigned _buffer = 0;
    friend class AudioMixer;
};

}  // namespace engine
