#pragma once
// Sound effects, one looping music track with a queue of follow-up tracks, and a queue of
// voice-overs that lowers the music while they play. Clips are loaded by path from the loaded
// asset bundles or the built-in resources and kept in a cache counted by their users. App-wide
// static state, created on first use and advanced by the controller's unscaled per-frame event.
// Every callback (completion handlers, voice-over events, fades) runs inside update.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Multicast.h"
#include "engine/core/ProcessLifetime.h"
#include "qz/assets/AsyncLoadResult.h"
#include "qz/assets/Manifest.h"
#include "qz/sound/AudioClipCache.h"
#include "qz/sound/SoundClip.h"
#include "qz/sound/VOProp.h"
#include "qz/tween/Tweener.h"

namespace engine {
class SceneObject;
}

namespace QZ {

class SoundManager {
public:
    using SoundClip = Utils::Sound::SoundClip;
    using AudioClipCache = Utils::Sound::AudioClipCache;

    SoundManager() = delete;

    // The "SoundSource" object that carries the playing clips' sources, kept across scene loads.
    // A second call keeps the object already built.
    static void buildSceneObject();
    static engine::SceneObject* sceneObject();

    // Effects. None for an empty path or a clip that cannot be loaded.
    static std::shared_ptr<SoundClip> playClip(const std::string& pPath, float pVol = 1.0f,
                                               bool pStopOtherInstances = false, bool pLoop = false,
                                               float pPitch = 1.0f, const std::string& pId = "");
    // None (nothing plays) when pMinPitch > pMaxPitch.
    static std::shared_ptr<SoundClip> playClipRandomPitch(const std::string& pPath, float pMinPitch, float pMaxPitch,
                                                          float pVol = 1.0f, bool pStopOtherInstances = false,
                                                          bool pLoop = false, const std::string& pId = "");
    static bool isPlaying(const std::string& pPath, const std::string& pId = "");
    static void stopClip(const std::string& pPath, const std::string& pId = "",
                         bool pFlagStopCompletionHandler = false);
    // Fades to silence over pRate seconds, or over the rest of the clip when pRate is 0 or
    // longer than that, then stops.
    static void fadeOutClip(const std::string& pPath, const std::string& pId, float pRate);
    static void stopAllClips();

    // Music. Playing the path already playing returns that clip and does not restart it.
    static std::shared_ptr<SoundClip> playMusic(const std::string& pPath);
    static std::shared_ptr<SoundClip> currentMusic();
    static void queueMusic(const std::string& pPath, bool pClearQueue = false);
    static void clearMusicQueue();
    // Base volume of each listed music path (a path given again takes the new volume).
    static void setDefaultMusicVolume(float pVol, const std::vector<std::string>& pParams);
    static void setMusicPitch(float pPitch, float pRate);
    static void stopMusic();
    static void fadeOutMusic(float pRate);

    // Voice-over.
    static void playVO(const std::string& pPath, bool pOverride = false, std::function<void()> pCallback = {},
                       float pGain = 1.0f, float pDelay = 0.0f);
    static void stopVO();
    static bool isVoPlaying();

private:
    static inline constinit engine::ProcessLifetime<engine::Multicast<>> _voStart{};
    static inline constinit engine::ProcessLifetime<engine::Multicast<>> _voEnd{};

public:
    // Raised when a queued voice-over starts, and when the last one of the queue has ended.
    static constinit inline engine::Multicast<>& eventVOStart = _voStart.value;
    static constinit inline engine::Multicast<>& eventVOEnd = _voEnd.value;

    // Clip cache.
    static void cacheClips(const std::vector<std::string>& pClips);
    static void cacheSoundFolders(const std::vector<Manifest::Data::SoundFolder>& pFolders);
    // Adds to the batch a load of every folder path not cached yet; each is recorded when its load
    // finishes (as failed when the resource is not audio), unless it was recorded meanwhile.
    static void cacheSoundFoldersAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& pResult,
                                       const std::vector<Manifest::Data::SoundFolder>& pFolders);
    // Only adds the load to the batch, with the caller's callback; nothing is cached.
    static void loadClipAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& result,
                              std::function<void(const Utils::Assets::RequestProcess&)> complete,
                              const std::string& pPath);
    // Frees every cached clip no playing clip uses, and forgets the paths that failed to load.
    static void unloadCachedClips();
    // The entry recorded for a path: nullptr for a path never requested or one that failed.
    static std::shared_ptr<AudioClipCache> cachedClip(const std::string& pPath);
    static bool isRecorded(const std::string& pPath);

    static Tween::Tweener& tween();
    static float musicVolume();
    static void musicVolume(float pVolume);
    static float soundVolume();
    static void soundVolume(float pVolume);

    // The per-frame pass.
    static void update(float dt);

    static std::shared_ptr<AudioClipCache> _getClip(const std::string& pPath);
    static std::shared_ptr<AudioClipCache> _cacheClip(const std::string& pPath);
    static std::shared_ptr<engine::AudioClip> _loadClip(const std::string& pPath);
};

}  // namespace QZ
