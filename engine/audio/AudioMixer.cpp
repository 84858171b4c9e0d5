#include "engine/audio/AudioMixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// A frame time beyond this is a stalled loop, not audio to catch up on.
constexpr double MAX_RENDER_SECONDS = 5.0;

struct MixerState {
    AudioOutput output = AudioOutput::None;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int sampleRate = 0;
    bool floatBuffers = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    double pendingFrames = 0;  // fraction of a sample frame carried to the next render
    std::vector<float> rendered;
    std::vector<ALuint> sources;
    bool hooked = false;
    bool closed = false;  // at exit: nothing opens again
};

// Never destroyed: clips and sources held by other statics release their OpenAL objects while
// the process exits, and the library tears its devices down after them.
MixerState& mixerState() {
    static auto* s = new MixerState;
    return *s;
}

void hookIntoFrames() {
    auto& s = mixerState();
    if (s.hooked) return;
    s.hooked = true;
    FrameLoop::addSystem(FrameStage::AfterUpdate, [] { AudioMixer::render(Time::unscaledDeltaTime()); });
}

// The device is closed at exit, before the library tears down whatever is left open (and
// complains about it). Clips and sources that outlive this find no context and let go quietly.
void closeAtExit() {
    auto& s = mixerState();
    s.closed = true;
    if (!s.context) return;
    for (ALuint source : s.sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    if (!s.sources.empty()) alDeleteSources(static_cast<ALsizei>(s.sources.size()), s.sources.data());
    s.sources.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
}

bool makeCurrent(ALCdevice* device, const ALCint* attributes) {
    auto& s = mixerState();
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        return false;
    }
    s.device = device;
    s.context = context;
    std::atexit(closeAtExit);
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    s.sampleRate = rate;
    s.floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    // Sources sit at the listener: the app's sounds are interface sounds, not positioned.
    alDistanceModel(AL_NONE);
    return true;
}

bool tryLoopback() {
    auto& s = mixerState();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render) return false;
    ALCdevice* device = open(nullptr);
    if (!device) return false;
    if (!supported(device, AudioMixer::LOOPBACK_RATE, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return false;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 AudioMixer::LOOPBACK_RATE,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!makeCurrent(device, attributes)) {
        alcCloseDevice(device);
        return false;
    }
    s.renderSamples = render;
    s.pendingFrames = 0;
    s.output = AudioOutput::Loopback;
    hookIntoFrames();
    return true;
}

}  // namespace

AudioOutput AudioMixer::openLoopback() {
    auto& s = mixerState();
    if (s.output != AudioOutput::None || s.closed) return s.output;
    if (!tryLoopback()) Log::error("[AudioMixer](openLoopback) OpenAL Soft has no loopback device; sound is off");
    return s.output;
}

AudioOutput AudioMixer::openDevice() {
    auto& s = mixerState();
    if (s.output != AudioOutput::None || s.closed) return s.output;
    if (ALCdevice* device = alcOpenDevice(nullptr)) {
        // OpenAL Soft's last resort is a silent "No Output" device that runs on the wall clock;
        // mixing off-line in step with the frames is the better silence.
        const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
        const bool silent = name && std::strcmp(name, "No Output") == 0;
        if (!silent && makeCurrent(device, nullptr)) {
            s.output = AudioOutput::Device;
            return s.output;
        }
        alcCloseDevice(device);
    }
    Log::info("[AudioMixer](openDevice) No audio output device; mixing in step with the frames instead");
    if (!tryLoopback()) Log::error("[AudioMixer](openLoopback) OpenAL Soft has no loopback device; sound is off");
    return s.output;
}

AudioOutput AudioMixer::output() { return mixerState().output; }
int AudioMixer::sampleRate() { return mixerState().sampleRate; }

bool AudioMixer::ensureOpen() {
    if (mixerState().output == AudioOutput::None) openLoopback();
    return mixerState().context != nullptr;
}

void AudioMixer::render(float seconds) {
    auto& s = mixerState();
    if (s.output != AudioOutput::Loopback || !s.context) return;
    const double wanted = std::isfinite(seconds) ? std::clamp<double>(seconds, 0.0, MAX_RENDER_SECONDS) : 0.0;
    s.pendingFrames += wanted * s.sampleRate;
    const double whole = std::floor(s.pendingFrames);
    s.pendingFrames -= whole;
    const auto frames = static_cast<ALCsizei>(whole);
    s.rendered.resize(static_cast<size_t>(frames) * 2);
    if (frames > 0) s.renderSamples(s.device, s.rendered.data(), frames);
}

const std::vector<float>& AudioMixer::lastRendered() { return mixerState().rendered; }

float AudioMixer::lastPeak() {
    float peak = 0;
    for (float v : mixerState().rendered) peak = std::max(peak, std::fabs(v));
    return peak;
}

unsigned AudioMixer::bufferFor(const AudioClip& clip) {
    if (clip._buffer != 0) return clip._buffer;
    if (clip._samples.empty() || clip._sampleRate <= 0 || !ensureOpen()) return 0;
    auto& s = mixerState();
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        Log::error("[AudioMixer](bufferFor) No buffer for \"" + clip.name() + "\"");
        return 0;
    }
    // Every buffer is stereo and plays on direct channels: the app's sounds are not placed in
    // space, so a mono clip comes out of both speakers at its own level instead of being panned
    // (and attenuated) to the centre.
    std::vector<float> stereo;
    const std::vector<float>* samples = &clip._samples;
    if (clip._channels == 1) {
        stereo.resize(clip._samples.size() * 2);
        for (size_t i = 0; i < clip._samples.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = clip._samples[i];
        samples = &stereo;
    }
    if (s.floatBuffers) {
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, samples->data(),
                     static_cast<ALsizei>(samples->size() * sizeof(float)), clip._sampleRate);
    } else {
        std::vector<int16_t> pcm(samples->size());
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp((*samples)[i], -1.0f, 1.0f) * 32767.0f));
        alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     clip._sampleRate);
    }
    if (alGetError() != AL_NO_ERROR) {
        Log::error("[AudioMixer](bufferFor) The mixer refused the samples of \"" + clip.name() + "\"");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    clip._buffer = buffer;
    return buffer;
}

void AudioMixer::forgetBuffer(AudioClip& clip) {
    if (clip._buffer == 0) return;
    auto& s = mixerState();
    const ALuint buffer = clip._buffer;
    clip._buffer = 0;
    if (!s.context) return;
    // A buffer still queued on a source cannot be deleted: those sources go silent first.
    for (ALuint source : s.sources) {
        ALint attached = 0;
        alGetSourcei(source, AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == buffer) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    alDeleteBuffers(1, &buffer);
}

unsigned AudioMixer::createSource() {
    if (!ensureOpen()) return 0;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        Log::error("[AudioMixer](createSource) The mixer has no source left");
        return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    mixerState().sources.push_back(source);
    return source;
}

void AudioMixer::deleteSource(unsigned source) {
    auto& s = mixerState();
    auto it = std::find(s.sources.begin(), s.sources.end(), source);
    if (it == s.sources.end()) return;
    s.sources.erase(it);
    if (!s.context) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
}

}  // namespace engine
