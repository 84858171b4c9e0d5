#pragma once
// One playing clip of the sound manager: an effect, a voice-over or the music. It owns its audio
// source from its start until it is disposed, and publishes `volume` (its fade factor) and
// `pitch` to the tween runner. The source's gain is base volume x fade factor x the global
// volume that applies (effects and voice-overs: soundVolume; music: musicVolume).
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "qz/sound/AudioClipCache.h"
#include "qz/tween/TweenTarget.h"

namespace engine {
class SceneObject;
}

namespace QZ::Utils::Sound {

class SoundClip : public QZ::Tween::TweenTarget {
public:
    // Starts playing pClip on a new audio source carried by gO and updates once.
    SoundClip(engine::SceneObject* gO, std::shared_ptr<AudioClipCache> pClip, float pVolume, bool pLoop, float pPitch,
              std::string pId, std::function<float()> pVolumeDelegate);
    ~SoundClip() override;
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;

    // "" once disposed.
    const std::string& path() const;
    const std::string& id() const { return _id; }
    bool disposed() const { return _disposed; }
    float volume() const { return _normalizedVolume; }
    void volume(float pVolume) { _normalizedVolume = pVolume; }
    float pitch() const;
    void pitch(float pPitch);
    // Seconds into the clip, and its length (0 once disposed).
    float playbackTime() const;
    float length() const;
    engine::AudioSource* source() const { return _source; }

    // Stops the source; the clip finishes (handler, unless cleared here, then dispose) on the
    // next update.
    void stop(bool pStopCompletionHandler);
    // The seconds left in the clip if pRate is 0 or longer than that, else pRate.
    float getRemainingTimeInClip(float pRate) const;
    SoundClip& onComplete(std::function<void()> pFunction);
    void update();
    void dispose();

    const QZ::Tween::PropertyTable& tweenProperties() const override;
    std::string tweenTargetName() const override;

private:
    void _sourceGone();

    std::shared_ptr<AudioClipCache> _soundClip;
    engine::AudioSource* _source = nullptr;
    std::function<void()> _completionHandler;
    std::function<float()> _volumeDelegate;
    std::string _id;
    float _volume = 1.0f;
    float _normalizedVolume = 1.0f;
    bool _disposed = false;
};

}  // namespace QZ::Utils::Sound
