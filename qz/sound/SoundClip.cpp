#include "qz/sound/SoundClip.h"

#include "engine/core/SceneObject.h"
#include "qz/sound/SoundManager.h"
#include "qz/sound/SoundSourceWatch.h"

namespace QZ::Utils::Sound {
namespace {

const std::string NO_PATH;

}  // namespace

SoundClip::SoundClip(engine::SceneObject* gO, std::shared_ptr<AudioClipCache> pClip, float pVolume, bool pLoop,
                     float pPitch, std::string pId, std::function<float()> pVolumeDelegate)
    : _soundClip(std::move(pClip)), _volumeDelegate(std::move(pVolumeDelegate)), _id(std::move(pId)), _volume(pVolume) {
    if (gO && _soundClip) {
        // The engine removes components together with their object, so each clip's source sits
        // on an object of its own below gO and goes with it on dispose.
        engine::SceneObject* holder = engine::SceneObject::create(_soundClip->path(), gO);
        _source = holder->addComponent<engine::AudioSource>();
        holder->addComponent<SoundSourceWatch>()->onGone = [this] { _sourceGone(); };
        _source->clip(_soundClip->clip());
        _source->volume(pVolume);
        _source->loop(pLoop);
        _source->pitch(pPitch);
    }
    if (_soundClip) _soundClip->retain();
    if (_source) _source->play();
    _normalizedVolume = 1.0f;
    update();
}

SoundClip::~SoundClip() {
    if (_source)
        if (auto* watch = _source->sceneObject().getComponent<SoundSourceWatch>()) watch->onGone = nullptr;
}

const std::string& SoundClip::path() const { return _soundClip ? _soundClip->path() : NO_PATH; }

float SoundClip::pitch() const { return _source ? _source->pitch() : 0.0f; }

void SoundClip::pitch(float pPitch) {
    if (_source) _source->pitch(pPitch);
}

float SoundClip::playbackTime() const { return _source ? _source->time() : 0.0f; }

float SoundClip::length() const { return _source ? _source->clipLength() : 0.0f; }

void SoundClip::stop(bool pStopCompletionHandler) {
    if (pStopCompletionHandler) _completionHandler = nullptr;
    if (!_source) return;
    // A stopped clip ends on the next update even when it was looping; otherwise a stopped loop
    // would stay in the manager's list (and keep its clip cached) for good.
    _source->loop(false);
    _source->stop();
}

float SoundClip::getRemainingTimeInClip(float pRate) const {
    const float remaining = length() - playbackTime();
    return (pRate == 0.0f || pRate > remaining) ? remaining : pRate;
}

SoundClip& SoundClip::onComplete(std::function<void()> pFunction) {
    _completionHandler = std::move(pFunction);
    return *this;
}

void SoundClip::update() {
    if (_disposed) return;
    const float global = _volumeDelegate ? _volumeDelegate() : 1.0f;
    if (_source) _source->volume(_volume * _normalizedVolume * global);
    if (!_source || (!_source->isPlaying() && !_source->loop())) {
        // The handler may start other sounds (even this path again): take it out first.
        auto handler = std::move(_completionHandler);
        _completionHandler = nullptr;
        if (handler) handler();
        dispose();
    }
}

void SoundClip::dispose() {
    if (_disposed) return;
    _disposed = true;
    QZ::SoundManager::tween().stop(this);
    if (_source) _source->stop();
    if (_soundClip) _soundClip->release();
    _soundClip.reset();
    if (_source) {
        engine::SceneObject* holder = &_source->sceneObject();
        if (auto* watch = holder->getComponent<SoundSourceWatch>()) watch->onGone = nullptr;
        engine::SceneObject::destroy(holder);
        _source = nullptr;
    }
    _completionHandler = nullptr;
    _volumeDelegate = nullptr;
    _id.clear();
}

void SoundClip::_sourceGone() { _source = nullptr; }

const QZ::Tween::PropertyTable& SoundClip::tweenProperties() const {
    using T = SoundClip;
    static const QZ::Tween::PropertyTable table = QZ::Tween::PropertyTableBuilder<T>()
                                                      .add<&T::volume, &T::volume>("volume")
                                                      .add<&T::pitch, &T::pitch>("pitch")
                                                      .build();
    return table;
}

std::string SoundClip::tweenTargetName() const { return "SoundClip(" + path() + ")"; }

}  // namespace QZ::Utils::Sound
