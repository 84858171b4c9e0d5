#pragma once
// The one audio output of the app, on OpenAL Soft. Either the default output device, which plays
// on the sound card's own clock, or the loopback device, which the frame loop renders by exactly
// one frame's worth of samples after the frame's updates, so playback positions, clip ends, fades
// and queues advance with the frame clock and a scripted run sounds (and times) the same with or
// without a sound card. The host chooses once at start; whatever plays first without a choice
// gets the loopback device. The first output opened stays for the whole run: clips' buffers and
// sources belong to it.
#include <cstdint>
#include <vector>

namespace engine {

class AudioClip;

enum class AudioOutput { None, Device, Loopback };

class AudioMixer {
public:
    AudioMixer() = delete;

    static constexpr int LOOPBACK_RATE = 48000;

    // The default output device; the loopback device (and one log line) when there is none.
    static AudioOutput openDevice();
    // Mixing off-line, rendered by the frame loop.
    static AudioOutput openLoopback();
    static AudioOutput output();
    // Samples per second of the output (0 before one is open).
    static int sampleRate();

    // The loopback device renders this many seconds (carrying the fraction of a sample over to
    // the next call); a sound card keeps its own time and ignores it. Called by the frame loop.
    static void render(float seconds);
    // Interleaved stereo samples rendered by the last loopback render.
    static const std::vector<float>& lastRendered();
    // Largest absolute sample of the last loopback render.
    static float lastPeak();

    // Used by audio sources: the current OpenAL context (opened on first need), the buffer that
    // holds a clip's samples (0 for a clip with none), and the sources that refer to buffers.
    static bool ensureOpen();
    static unsigned bufferFor(const AudioClip& clip);
    static void forgetBuffer(AudioClip& clip);
    static unsigned createSource();
    static void deleteSource(unsigned source);
};

}  // namespace engine
