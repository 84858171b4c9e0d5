/*
 * Plays effects, music and voice-over lines from one shared state that is built on first use and
 * then driven by an update event. The play methods fetch a cache entry, make sure the carrier
 * object exists and start a SoundClip below it. Stopping an effect only marks it to end: update is
 * what runs handlers, removes finished clips, starts queued music and moves the voice-over queue
 * on. A voice-over line is played through playClip, so it sits among the effects as well as in its
 * own slot.
 */
#include "qz/sound/SoundManager.h"

#include <algorithm>
#include <deque>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "qz/assets/AssetBundle.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/BuiltinResources.h"
#include "qz/random/Random.h"
#include "qz/sound/SoundSourceWatch.h"
#include "qz/tween/Ease.h"
#include "qz/utils/FrameEvents.h"

namespace QZ {

using Utils::Sound::AudioClipCache;
using Utils::Sound::SoundClip;
using Utils::Sound::SoundSourceWatch;
using Utils::Sound::VOProp;

namespace {

// Music is lowered to this share while voice-overs play, and eased down and back up this fast.
constexpr float VO_MUSIC_DIP = 0.25f;
// In seconds, as the length of the volume tween.
constexpr float VO_MUSIC_FADE = 0.15f;

struct SoundState {
    engine::SceneObject* object = nullptr;
    // A path that failed to load is recorded with no entry, so it is never searched again.
    std::map<std::string, std::shared_ptr<AudioClipCache>> loadedClips;
    // Base volume by music path, read when a track starts; it is separate from the global
    // musicVolume and from the fade factor.
    std::map<std::string, float> musicVolumes;
    // Only update removes entries, so the other methods can walk the list while they stop clips.
    std::vector<std::shared_ptr<SoundClip>> playingSounds;
    std::shared_ptr<SoundClip> playingMusic;
    std::vector<std::string> queuedMusic;
    Tween::Tweener tween;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    // The line being spoken. Its clip is updated through playingSounds; this slot is only watched
    // for the moment it becomes disposed.
    std::shared_ptr<SoundClip> vo;
    std::deque<VOProp> voQueue;
    // Lines were queued (the music lowered) but stopVO dropped them before one started: the next
    // update ends the voice-over as if the queue had run empty.
    bool voDropped = false;
};

// Never destroyed: playing clips hold sources in the scene graph, which is torn down first.
SoundState& soundState() {
    // Building the state also subscribes update, so the first call that touches the state is what
    // sets the manager running.
    static SoundState* s = [] {
        auto* created = new SoundState;
        FrameEvents::eventUpdateUnscaledTime.subscribe(&SoundManager::update);
        return created;
    }();
    return *s;
}

// A bundle hands out the clip it loaded before, even after unloadCachedClips freed its samples:
// decode the entry afresh so the sound plays again.
std::shared_ptr<engine::AudioClip> decodeAgain(const AssetBundle& pBundle, const std::string& pEntry) {
    // The entry name is tried as given first, then with each known audio extension appended.
    std::vector<std::string> names{pEntry};
    for (std::string_view extension : Utils::Assets::BuiltinResources::audioExtensions)
        names.push_back(pEntry + std::string(extension));
    for (const std::string& name : names) {
        // The kind check skips an entry that exists under this name but is not audio.
        if (!pBundle.contains(name) || AssetBundle::kindOf(name) != AssetBundle::AssetKind::AudioClip) continue;
        if (auto bytes = pBundle.readEntry(name))
            return engine::AudioClip::fromMemory(*bytes, pBundle.name() + ":" + name);
    }
    return nullptr;
}

// Clips get these two functions as their volume delegate and call them on each update, so a
// changed global volume also reaches sounds that are already playing.
float soundVolumeNow() { return soundState().soundVolume; }
float musicVolumeNow() { return soundState().musicVolume; }

// A held pointer alone does not mean a sound is there, because a clip can be disposed while the
// manager still refers to it.
bool isLive(const std::shared_ptr<SoundClip>& pClip) { return pClip && !pClip->disposed(); }

// Disposed clips may still sit in the list until the next update: they match nothing.
bool matches(const std::shared_ptr<SoundClip>& pClip, const std::string& pPath, const std::string& pId) {
    return isLive(pClip) && pClip->path() == pPath && pClip->id() == pId;
}

void tweenVolume(const std::shared_ptr<SoundClip>& pClip, float pTarget, float pSeconds,
                 std::function<void()> pComplete = {}) {
    // The tween works on a raw pointer. SoundClip::dispose stops the tweens on itself, so a clip
    // must be disposed before it is freed during a fade. "volume" is the fade factor: a target of
    // 0.25 means a quarter of the clip's own base volume.
    Tween::Info info(pClip.get(), pSeconds, Tween::Ease::Linear);
    info.complete = std::move(pComplete);
    soundState().tween.tween(info, {Tween::Prop("volume", pTarget)});
}

void restoreMusicAfterVO() {
    SoundManager::eventVOEnd.raise();
    // Looked up after the event, since a handler may have changed the music. A factor of 1 brings
    // the track back to its base volume.
    if (auto music = SoundManager::currentMusic()) tweenVolume(music, 1.0f, VO_MUSIC_FADE);
}

// Takes at most one step per call: finish a dropped queue, count down or start the next line, or
// clear a finished one. eventVOStart is raised for each line, eventVOEnd only once the queue has
// run empty.
void updateVoiceOver(float dt) {
    auto& s = soundState();
    if (s.voDropped && !s.vo && s.voQueue.empty()) {
        s.voDropped = false;
        restoreMusicAfterVO();
        return;
    }
    if (!s.vo && !s.voQueue.empty()) {
        VOProp& head = s.voQueue.front();
        // Only the head counts down, and only while no line is playing, so a delay runs from the
        // end of the line before it. With a delay of 0.5 and steps of 0.2 the rest goes 0.3, 0.1,
        // -0.1, and the line starts on the third step.
        head.delay -= dt;
        if (head.delay >= 0.0f) return;
        // Taken out of the queue before the event and the callback run, because either may call
        // playVO or stopVO and change the queue, leaving head dangling.
        VOProp next = std::move(head);
        s.voQueue.pop_front();
        SoundManager::eventVOStart.raise();
        // The gain becomes the clip's base volume. Passing true stops an earlier instance of the
        // same path with an empty id.
        s.vo = SoundManager::playClip(next.path, next.gain, true, false, 1.0f, "");
        if (s.vo) {
            s.vo->onComplete(std::move(next.callback));
            return;
        }
        // A clip that cannot be loaded ends at once: whoever waits for it goes on, and the
        // music does not stay lowered.
        if (next.callback) next.callback();
        // Checked after the callback, which may have queued another line; in that case the music
        // stays lowered.
        if (s.voQueue.empty()) restoreMusicAfterVO();
        return;
    }
    if (s.vo && s.vo->disposed()) {
        s.vo.reset();
        // More lines are waiting, so the music stays lowered and the next line starts counting on
        // the following update.
        if (!s.voQueue.empty()) return;
        restoreMusicAfterVO();
    }
}

}  // namespace

void SoundManager::buildSceneObject() {
    auto& s = soundState();
    // An object destroyed earlier in this frame is still there until the frame ends; sources
    // must not be hung below it.
    if (s.object && !s.object->isDestroyed()) return;
    engine::SceneObject* object = engine::SceneObject::create("SoundSource");
    engine::SceneObject::keepAcrossLoads(object);
    // If the object is destroyed, the next sound builds a new one.
    object->addComponent<SoundSourceWatch>()->onGone = [object] {
        // The comparison keeps the late removal of an old object from clearing the pointer to its
        // replacement.
        if (soundState().object == object) soundState().object = nullptr;
    };
    s.object = object;
}

// Gives null instead of building the object, unlike the play methods.
engine::SceneObject* SoundManager::sceneObject() {
    auto* object = soundState().object;
    return object && !object->isDestroyed() ? object : nullptr;
}

std::shared_ptr<SoundClip> SoundManager::playClip(const std::string& pPath, float pVol, bool pStopOtherInstances,
                                                  bool pLoop, float pPitch, const std::string& pId) {
    auto& s = soundState();
    if (pPath.empty()) return nullptr;
    // Loaded before anything is stopped, so a path that cannot be loaded leaves running instances
    // alone.
    auto entry = _getClip(pPath);
    if (!entry) return nullptr;
    // Stopped instances keep their completion handlers, which run on their next update. They stay
    // in the list until then, beside the new clip.
    if (pStopOtherInstances)
        for (auto& playing : s.playingSounds)
            if (matches(playing, pPath, pId)) playing->stop(false);
    buildSceneObject();
    auto clip = std::make_shared<SoundClip>(s.object, entry, pVol, pLoop, pPitch, pId, &soundVolumeNow);
    s.playingSounds.push_back(clip);
    return clip;
}

std::shared_ptr<SoundClip> SoundManager::playClipRandomPitch(const std::string& pPath, float pMinPitch, float pMaxPitch,
                                                             float pVol, bool pStopOtherInstances, bool pLoop,
                                                             const std::string& pId) {
    // Makes sure the state exists and update is subscribed even when the pitch range is refused
    // below.
    soundState();
    if (pMinPitch > pMaxPitch) return nullptr;
    const float pitch = Random::randomFloat(pMinPitch, pMaxPitch, Random::_DEFAULT_SESSION);
    return playClip(pPath, pVol, pStopOtherInstances, pLoop, pitch, pId);
}

// A clip that was stopped still counts as playing until its next update disposes it.
bool SoundManager::isPlaying(const std::string& pPath, const std::string& pId) {
    for (const auto& playing : soundState().playingSounds)
        if (matches(playing, pPath, pId)) return true;
    return false;
}

// With the flag set, the completion handlers are dropped and do not run when the clips end.
void SoundManager::stopClip(const std::string& pPath, const std::string& pId, bool pFlagStopCompletionHandler) {
    for (auto& playing : soundState().playingSounds)
        if (matches(playing, pPath, pId)) playing->stop(pFlagStopCompletionHandler);
}

void SoundManager::fadeOutClip(const std::string& pPath, const std::string& pId, float pRate) {
    for (auto& playing : soundState().playingSounds) {
        if (!matches(playing, pPath, pId)) continue;
        // Held weakly so that the tween's callback does not keep the clip alive.
        std::weak_ptr<SoundClip> fading = playing;
        // The fade is cut to what is left of the clip: 2 seconds before its end, a pRate of 5 or 0
        // fades over 2 seconds, and a pRate of 1 over 1.
        tweenVolume(playing, 0.0f, playing->getRemainingTimeInClip(pRate), [fading] {
            if (auto clip = fading.lock()) clip->stop(false);
        });
    }
}

// This reaches the current voice-over line too, as it is in the same list. Music and queued lines
// are not touched.
void SoundManager::stopAllClips() {
    for (auto& playing : soundState().playingSounds)
        if (playing) playing->stop(false);
}

std::shared_ptr<SoundClip> SoundManager::playMusic(const std::string& pPath) {
    auto& s = soundState();
    if (pPath.empty()) {
        engine::Log::info("[QZSound](playClip) Can't play music without an path.");
        return nullptr;
    }
    // As in playClip, a failed load returns before the current track is disturbed.
    auto entry = _getClip(pPath);
    if (!entry) return nullptr;
    // Asking for the track that is already playing returns its clip without restarting it.
    if (!isLive(s.playingMusic) || s.playingMusic->path() != pPath) {
        // Ends the old track at once; dispose clears its completion handler without calling it.
        if (s.playingMusic) s.playingMusic->dispose();
        // try_emplace keeps a volume given earlier by setDefaultMusicVolume and records 1 for a
        // path seen for the first time.
        auto volume = s.musicVolumes.try_emplace(pPath, 1.0f).first->second;
        buildSceneObject();
        s.playingMusic = std::make_shared<SoundClip>(s.object, entry, volume, true, 1.0f, "", &musicVolumeNow);
    }
    return s.playingMusic;
}

std::shared_ptr<SoundClip> SoundManager::currentMusic() {
    auto& s = soundState();
    return isLive(s.playingMusic) ? s.playingMusic : nullptr;
}

// Queued tracks wait until no music is live. Music is started looping, so the queue moves on only
// after the current track is stopped or faded out.
void SoundManager::queueMusic(const std::string& pPath, bool pClearQueue) {
    auto& s = soundState();
    if (pClearQueue) s.queuedMusic.clear();
    s.queuedMusic.push_back(pPath);
}

void SoundManager::clearMusicQueue() { soundState().queuedMusic.clear(); }

void SoundManager::setDefaultMusicVolume(float pVol, const std::vector<std::string>& pParams) {
    auto& s = soundState();
    // A track that is already playing keeps the base volume it started with; the new one applies
    // the next time the path is started.
    for (const std::string& path : pParams) s.musicVolumes[path] = pVol;
}

void SoundManager::setMusicPitch(float pPitch, float pRate) {
    auto music = currentMusic();
    if (!music) return;
    soundState().tween.tween(Tween::Info(music.get(), pRate, Tween::Ease::Linear), {Tween::Prop("pitch", pPitch)});
}

// The disposed clip stays in playingMusic until the next update, which clears it and starts the
// next queued track.
void SoundManager::stopMusic() {
    auto& s = soundState();
    if (s.playingMusic) s.playingMusic->dispose();
}

void SoundManager::fadeOutMusic(float pRate) {
    auto music = currentMusic();
    if (!music) {
        engine::Log::info("Can't Fade Music, nothing playing");
        return;
    }
    // If another track replaces this one during the fade, disposing the old clip stops its tween,
    // so the callback does not stop the new track.
    tweenVolume(music, 0.0f, pRate, [] { stopMusic(); });
}

void SoundManager::playVO(const std::string& pPath, bool pOverride, std::function<void()> pCallback, float pGain,
                          float pDelay) {
    auto& s = soundState();
    if (pPath.empty()) return;
    // Must come before the queue check below, since it empties the queue.
    if (pOverride) stopVO();
    // Only the first waiting line lowers the music; lines queued behind it find that already done.
    if (s.voQueue.empty())
        if (auto music = currentMusic()) tweenVolume(music, VO_MUSIC_DIP, VO_MUSIC_FADE);
    s.voQueue.push_back(VOProp{pPath, pGain, std::move(pCallback), pDelay});
    // If the flag stayed set, the update after this line finished would raise eventVOEnd a second
    // time.
    s.voDropped = false;
}

void SoundManager::stopVO() {
    auto& s = soundState();
    // The stopped line stays the current one, disposed, so the next update sees it gone and
    // brings the music back up; forgetting it here would leave the music lowered for good.
    if (!s.vo && !s.voQueue.empty()) s.voDropped = true;
    // The callbacks of the dropped lines go with them, and the dispose below discards the current
    // line's handler, so none of them is called.
    s.voQueue.clear();
    if (s.vo) s.vo->dispose();
}

bool SoundManager::isVoPlaying() {
    auto& s = soundState();
    // A line still waiting out its delay counts as playing.
    return isLive(s.vo) || !s.voQueue.empty();
}

void SoundManager::cacheClips(const std::vector<std::string>& pClips) {
    for (const std::string& path : pClips) _cacheClip(path);
}

void SoundManager::cacheSoundFolders(const std::vector<Manifest::Data::SoundFolder>& pFolders) {
    for (const auto& folder : pFolders)
        for (const std::string& path : folder.paths) _cacheClip(path);
}

void SoundManager::cacheSoundFoldersAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& pResult,
                                          const std::vector<Manifest::Data::SoundFolder>& pFolders) {
    if (!pResult) return;
    for (const auto& folder : pFolders) {
        for (const std::string& path : folder.paths) {
            // Paths recorded as failed are skipped as well as loaded ones.
            if (isRecorded(path)) continue;
            pResult->addRequest(path, [path](const Utils::Assets::RequestProcess& pDone) {
                auto& clips = soundState().loadedClips;
                // The path may have been loaded by a direct play, or by a second request for it,
                // while this one was running. The first entry is kept because it carries the play
                // count.
                if (clips.contains(path)) return;
                auto clip = pDone.request.audioClip();
                // A request without a clip is recorded as null, the same mark of failure that
                // _cacheClip leaves.
                clips.emplace(path, clip ? std::make_shared<AudioClipCache>(std::move(clip), path) : nullptr);
            });
        }
    }
}

// The result goes only to the given callback; nothing is recorded in the clip cache here.
void SoundManager::loadClipAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& result,
                                 std::function<void(const Utils::Assets::RequestProcess&)> complete,
                                 const std::string& pPath) {
    if (result) result->addRequest(pPath, std::move(complete));
}

void SoundManager::unloadCachedClips() {
    auto& s = soundState();
    // Paths are collected first, because erasing inside the range loop would invalidate its
    // iterator.
    std::vector<std::string> unused;
    for (const auto& [path, entry] : s.loadedClips)
        if (!entry || entry->playCount() <= 0) unused.push_back(path);
    for (const std::string& path : unused) {
        auto it = s.loadedClips.find(path);
        if (it->second) it->second->dispose();
        s.loadedClips.erase(it);
    }
}

// Null means either an unknown path or a failed load; isRecorded tells the two apart.
std::shared_ptr<AudioClipCache> SoundManager::cachedClip(const std::string& pPath) {
    auto& clips = soundState().loadedClips;
    auto it = clips.find(pPath);
    return it == clips.end() ? nullptr : it->second;
}

bool SoundManager::isRecorded(const std::string& pPath) { return soundState().loadedClips.contains(pPath); }

Tween::Tweener& SoundManager::tween() { return soundState().tween; }
float SoundManager::musicVolume() { return soundState().musicVolume; }
void SoundManager::musicVolume(float pVolume) { soundState().musicVolume = std::clamp(pVolume, 0.0f, 1.0f); }
float SoundManager::soundVolume() { return soundState().soundVolume; }
void SoundManager::soundVolume(float pVolume) { soundState().soundVolume = std::clamp(pVolume, 0.0f, 1.0f); }

void SoundManager::update(float dt) {
    auto& s = soundState();
    // Tweens run first, so the volumes they set reach the audio sources in the clip updates below.
    s.tween.update(dt);

    if (s.playingMusic) s.playingMusic->update();
    if (!isLive(s.playingMusic)) {
        s.playingMusic.reset();
        if (!s.queuedMusic.empty()) {
            // Copied before the erase, which would leave a reference dangling. One track is tried
            // per update, so after a failed load the next one follows on the next update.
            const std::string next = s.queuedMusic.front();
            s.queuedMusic.erase(s.queuedMusic.begin());
            playMusic(next);
        }
    }

    // From the last to the first; handlers may start new sounds, which are appended behind the
    // walk and first updated in the next pass.
    for (size_t i = s.playingSounds.size(); i-- > 0;) {
        // The copy keeps the clip alive while its handler runs, even if a new sound makes the
        // vector reallocate.
        auto clip = s.playingSounds[i];
        if (clip) clip->update();
        if (!clip || clip->disposed()) s.playingSounds.erase(s.playingSounds.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Runs last, so a line that finished in the loop above is already disposed when its slot is
    // checked.
    updateVoiceOver(dt);
}

std::shared_ptr<AudioClipCache> SoundManager::_getClip(const std::string& pPath) {
    auto& clips = soundState().loadedClips;
    // A recorded null is returned as it is, so a known failure costs one lookup.
    if (auto it = clips.find(pPath); it != clips.end()) return it->second;
    return _cacheClip(pPath);
}

std::shared_ptr<AudioClipCache> SoundManager::_cacheClip(const std::string& pPath) {
    auto& clips = soundState().loadedClips;
    if (auto it = clips.find(pPath); it != clips.end()) return it->second;
    auto clip = _loadClip(pPath);
    auto entry = clip ? std::make_shared<AudioClipCache>(std::move(clip), pPath) : nullptr;
    // Recorded even when null, which is what prevents repeated searches.
    clips.emplace(pPath, entry);
    return entry;
}

std::shared_ptr<engine::AudioClip> SoundManager::_loadClip(const std::string& pPath) {
    if (pPath.empty()) return nullptr;
    const std::string entry = std::string(AssetBundle::assetFolder) + pPath;
    // The first bundle that yields a usable clip wins; the built-in resources are asked last, with
    // the path lacking the asset folder prefix.
    for (const auto& [id, bundle] : AssetManager::bundles()) {
        if (!bundle) continue;
        auto clip = bundle->loadAudioClip(entry);
        // If decoding again yields nothing, the search goes on with the next bundle.
        if (clip && clip->released()) clip = decodeAgain(*bundle, entry);
        if (clip) return clip;
    }
    return engine::AudioClip::fromResources(pPath);
}

}  // namespace QZ
