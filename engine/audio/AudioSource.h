#pragma once
// Plays one clip on one mixer source: volume (gain, 0 and up), pitch (playback speed, 0 and up),
// loop, play, stop. Nothing plays until play() is called, or on start when the template says
// "playOnStart". Template fields: "clip" (a resource path such as "Sound/equip"), "volume",
// "pitch", "loop", "playOnStart".
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    ~AudioSource() override;

    // Changing the clip stops what was playing.
    void clip(std::shared_ptr<AudioClip> pClip);
    const std::shared_ptr<AudioClip>& clip() const { return _clip; }
    float volume() const { return _volume; }
    void volume(float v);
    float pitch() const { return _pitch; }
    void pitch(float p);
    bool loop() const { return _loop; }
    void loop(bool on);
    bool playOnStart = false;

    // From the start of the clip. Without a clip (or with a released one) nothing plays.
    void play();
    void stop();
    bool isPlaying() const;
    // Seconds into the clip (0 when not playing); a looping clip wraps.
    float time() const;
    void time(float seconds);
    float clipLength() const { return _clip ? _clip->length() : 0.0f; }

    void readFields(const nlohmann::json& fields) override;

protected:
    void onStart() override;

private:
    // The mixer source, made on first need.
    unsigned source();

    std::shared_ptr<AudioClip> _clip;
    unsigned _source = 0;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
};

}  // namespace engine
