#pragma once
// One cached clip of the sound manager and how many playing clips use it; a clip with no users
// can be unloaded.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace QZ::Utils::Sound {

class AudioClipCache {
public:
    AudioClipCache(std::shared_ptr<engine::AudioClip> pClip, std::string pPath)
        : _clip(std::move(pClip)), _path(std::move(pPath)) {}

    const std::string& path() const { return _path; }
    void path(std::string pPath) { _path = std::move(pPath); }
    const std::shared_ptr<engine::AudioClip>& clip() const { return _clip; }
    void clip(std::shared_ptr<engine::AudioClip> pClip) { _clip = std::move(pClip); }

    void retain() { ++_playCount; }
    void release() { --_playCount; }
    bool isInUse() const { return _playCount > 0; }
    int playCount() const { return _playCount; }

    // Frees the clip's samples.
    void dispose() {
        if (_clip) _clip->release();
    }

private:
    std::shared_ptr<engine::AudioClip> _clip;
    std::string _path;
    int _playCount = 0;
};

}  // namespace QZ::Utils::Sound
