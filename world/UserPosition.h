#pragma once
// The user's dot on the street map with its accuracy circle ("Range", whose scale is the
// accuracy in metres: the template sizes the circle so that scale 1 reads as one metre on the
// map). It glides to each new fix over 0.25 s on scaled time, so the glide holds while paused.
#include <memory>

#include "engine/core/Component.h"
#include "qz/tween/TweenTarget.h"
#include "qz/tween/Tweener.h"

namespace QZ::Tween {
class SceneObjectTween;
}

class UserPosition : public engine::Component, public QZ::Tween::TweenTarget {
public:
    float latitude() const { return _latitude; }
    void latitude(float pValue) { _latitude = pValue; }
    float longitude() const { return _longitude; }
    void longitude(float pValue) { _longitude = pValue; }
    float accuracy = 0;

    void _onLocationUpdate();
    QZ::Tween::SceneObjectTween* accuracyCircle() const { return _accuracyCircle; }

    const QZ::Tween::PropertyTable& tweenProperties() const override;

protected:
    void onStart() override;
    void update() override;
    void onDestroy() override;

private:
    float _latitude = 0;
    float _longitude = 0;
    std::unique_ptr<QZ::Tween::Tweener> _tween;
    QZ::Tween::SceneObjectTween* _accuracyCircle = nullptr;
    bool _subscribed = false;
};
