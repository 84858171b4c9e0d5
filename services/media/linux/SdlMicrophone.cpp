/*
 * Captures sound through SDL and hands each buffer to a processor as interleaved floats. SDL's
 * audio subsystem is started on first need, and one device at most is open at a time. Buffers
 * arrive on SDL's own thread, which reads the processor and format without a lock; this works
 * because they are set before the device opens and the processor is cleared only after it has
 * closed.
 */
#include "services/media/linux/SdlMicrophone.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

// SDL takes a plain function, so the object travels as userdata. SDL counts bytes and deliver
// counts floats: 8192 bytes are 2048 samples.
void onAudio(void* self, Uint8* stream, int bytes) {
    static_cast<SdlMicrophone*>(self)->deliver(reinterpret_cast<const float*>(stream),
                                               bytes / static_cast<int>(sizeof(float)));
}

}  // namespace

SdlMicrophone::SdlMicrophone(std::string onlyDevice) : _onlyDevice(std::move(onlyDevice)) {}

// The device has to be closed before the subsystem under it is shut down; the quit pairs with this
// object's own successful init.
SdlMicrophone::~SdlMicrophone() {
    stop();
    if (_audioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMicrophone::ensureAudio() {
    if (_audioReady) return true;
    // A failure is remembered, so later calls neither retry nor log it again.
    if (_audioFailed) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::error(std::string("Microphone: no sound system (") + SDL_GetError() +
                           "); recording without sound");
        _audioFailed = true;
        return false;
    }
    _audioReady = true;
    return true;
}

std::vector<std::string> SdlMicrophone::devices() {
    std::vector<std::string> names;
    if (!ensureAudio()) return names;
    // SDL may answer -1 when it cannot list the devices; the loop then adds nothing.
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    // With a fixed device the list is that one name or empty, so a caller choosing from it cannot
    // end up on another microphone.
    if (!_onlyDevice.empty()) {
        const bool present = std::find(names.begin(), names.end(), _onlyDevice) != names.end();
        if (!present) {
            std::string known;
            for (auto& n : names) known += (known.empty() ? "" : ", ") + ("'" + n + "'");
            engine::Log::error("Microphone: no capture device named " + engine::quoteForLog(_onlyDevice) +
                               " (there are: " + (known.empty() ? "none" : known) + ")");
            return {};
        }
        return {_onlyDevice};
    }
#if SDL_VERSION_ATLEAST(2, 24, 0)
    // The system's default device goes first: that is the one a caller taking the first gets.
    char* defaultName = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&defaultName, &spec, 1) == 0 && defaultName) {
        auto it = std::find(names.begin(), names.end(), std::string(defaultName));
        // Moves the default to the front and keeps the order of the rest: A, B, C with default C
        // becomes C, A, B.
        if (it != names.end()) std::rotate(names.begin(), it, it + 1);
        SDL_free(defaultName);
    }
#endif
    return names;
}

// An empty device name opens the system's default. The processor is kept by address, so it must
// outlive the capture, until stop returns.
bool SdlMicrophone::start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) {
    stop();
    if (!ensureAudio()) return false;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    // The clamped count is also the one reported to the processor: a request for 0 channels is
    // delivered as 1.
    want.channels = static_cast<Uint8>(std::clamp(channelCount, 1, 8));
    // Sample frames per callback, whatever the channel count: at 48000 Hz about 21 ms of sound.
    want.samples = 1024;
    want.callback = &onAudio;
    want.userdata = this;
    _processor = &processor;
    _sampleRate = sampleRate;
    _channelCount = want.channels;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts the device's own format to the one asked for.
    _device = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
    if (_device == 0) {
        engine::Log::error("Microphone: cannot open " + engine::quoteForLog(device) + ": " + SDL_GetError());
        _processor = nullptr;
        return false;
    }
    // SDL opens devices paused; callbacks begin here.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void SdlMicrophone::stop() {
    if (_device == 0) return;
    // Closing waits for a running callback, so the processor is free once this returns.
    SDL_CloseAudioDevice(_device);
    _device = 0;
    _processor = nullptr;
}

// Runs on SDL's thread. count covers all channels, so 1024 stereo frames come as 2048, and the
// span points into SDL's buffer, which is valid only during the callback: a processor that needs
// the samples later must copy them.
void SdlMicrophone::deliver(const float* samples, int count) {
    if (!_processor || count <= 0) return;
    // A steady clock, so setting the system's time during a recording does not shift the sound.
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    _processor->OnSampleBuffer(std::span<const float>(samples, static_cast<size_t>(count)), _sampleRate, _channelCount,
                               now);
}

}  // namespace services
