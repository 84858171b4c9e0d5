/*
 * Keeps volume, pitch and loop in members and mirrors them to an OpenAL source that is made only
 * when play() first needs it. Setters called earlier, such as those from readFields, just store
 * their value, and source() applies it on creation. Playback needs both a buffer from the mixer
 * and a source; without either, play() does nothing.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Templates.h"

namespace engine {

ENGINE_COMPONENT(AudioSource);

namespace {

// Negative, NaN and infinite values all become 0.
float nonNegative(float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; }

}  // namespace

AudioSource::~AudioSource() {
    if (_source != 0) AudioMixer::deleteSource(_source);
}

unsigned AudioSource::source() {
    if (_source == 0) {
        _source = AudioMixer::createSource();
        if (_source != 0) {
            alSourcef(_source, AL_GAIN, _volume);
            alSourcef(_source, AL_PITCH, _pitch);
            alSourcei(_source, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
        }
    }
    // Still 0 if creation failed, so the next play() tries again.
    return _source;
}

void AudioSource::clip(std::shared_ptr<AudioClip> pClip) {
    // Setting the same clip again leaves it playing.
    if (pClip == _clip) return;
    if (_source != 0) {
        // OpenAL refuses a buffer change on a playing source, so the stop comes first. The new
        // clip's buffer is attached by the next play().
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
    }
    _clip = std::move(pClip);
}

void AudioSource::volume(float v) {
    _volume = nonNegative(v);
    if (_source != 0) alSourcef(_source, AL_GAIN, _volume);
}

void AudioSource::pitch(float p) {
    _pitch = nonNegative(p);
    if (_source != 0) alSourcef(_source, AL_PITCH, _pitch);
}

void AudioSource::loop(bool on) {
    _loop = on;
    if (_source != 0) alSourcei(_source, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void AudioSource::play() {
    if (!_clip) return;
    const unsigned buffer = AudioMixer::bufferFor(*_clip);
    // The buffer is tested first, so a clip without samples creates no source.
    if (buffer == 0 || source() == 0) return;
    // Makes the buffer change legal and restarts a clip that is already playing.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(_source);
}

void AudioSource::stop() {
    if (_source != 0) alSourceStop(_source);
}

bool AudioSource::isPlaying() const {
    if (_source == 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float AudioSource::time() const {
    // The rate test also guards the division below.
    if (_source == 0 || !_clip || _clip->sampleRate() <= 0) return 0.0f;
    // The sample position is exact; the mixer's seconds are rounded to its update size.
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    return static_cast<float>(static_cast<double>(offset) / _clip->sampleRate());
}

void AudioSource::time(float seconds) {
    if (_source == 0 || !_clip) return;
    const float clamped = std::clamp(nonNegative(seconds), 0.0f, _clip->length());
    // Rounds down to a whole sample: 0.5 s at 44100 Hz gives 22050.
    alSourcei(_source, AL_SAMPLE_OFFSET, static_cast<ALint>(std::floor(clamped * _clip->sampleRate())));
}

void AudioSource::readFields(const nlohmann::json& f) {
    Component::readFields(f);
    // A missing or empty path keeps the present clip.
    if (const std::string path = json_fields::text(f, "clip", ""); !path.empty()) clip(AudioClip::fromResources(path));
    volume(json_fields::real(f, "volume", _volume));
    pitch(json_fields::real(f, "pitch", _pitch));
    loop(json_fields::boolean(f, "loop", _loop));
    playOnStart = json_fields::boolean(f, "playOnStart", playOnStart);
}

void AudioSource::onStart() {
    if (playOnStart) play();
}

}  // namespace engine
