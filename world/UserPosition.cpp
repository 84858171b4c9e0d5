/*
 * Keeps the marker's latitude and longitude in step with the fix published in ConstantsApp.
 * Starting takes the current fix at once and subscribes to location updates; a later update starts
 * tweens from the shown values to the new ones, which the per-frame update then advances. The
 * tweener reaches the coordinates by name through the property table, so those names must match
 * the ones used in the update handler.
 */
#include "world/UserPosition.h"

#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "qz/tween/Ease.h"
#include "qz/tween/SceneObjectTween.h"

ENGINE_COMPONENT(UserPosition);

using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

namespace {
constexpr float GLIDE_SECONDS = 0.25f;
}

const QZ::Tween::PropertyTable& UserPosition::tweenProperties() const {
    static const QZ::Tween::PropertyTable table =
        QZ::Tween::PropertyTableBuilder<UserPosition>()
            .add<&UserPosition::latitude, &UserPosition::latitude>("latitude")
            .add<&UserPosition::longitude, &UserPosition::longitude>("longitude")
            .build();
    return table;
}

void UserPosition::onStart() {
    _tween = std::make_unique<QZ::Tween::Tweener>();
    if (auto* range = sceneObject().findPath("Range")) {
        _accuracyCircle = range->getComponent<QZ::Tween::SceneObjectTween>();
        if (!_accuracyCircle) _accuracyCircle = range->addComponent<QZ::Tween::SceneObjectTween>();
    } else {
        // Without the circle the marker still works: the coordinates glide and the circle's tweens
        // are skipped.
        engine::Log::info("UserPosition: the marker template lacks \"Range\"");
    }
    _latitude = ConstantsApp::CURRENT_LATITUDE;
    _longitude = ConstantsApp::CURRENT_LONGITUDE;
    accuracy = ConstantsApp::LOCATION_ACCURACY;
    if (_accuracyCircle) _accuracyCircle->scale(accuracy);
    ConstantsEvent::eventLocationUpdate.subscribe(this, &UserPosition::_onLocationUpdate);
    _subscribed = true;
}

void UserPosition::onDestroy() {
    // Unsubscribes only what onStart subscribed, so a marker destroyed before it started leaves
    // the event alone.
    if (_subscribed) ConstantsEvent::eventLocationUpdate.unsubscribe(this, &UserPosition::_onLocationUpdate);
    _subscribed = false;
}

void UserPosition::update() {
    if (_tween) _tween->update(engine::Time::deltaTime());
}

void UserPosition::_onLocationUpdate() {
    if (!_tween) return;
    _tween->tween(Info(this, GLIDE_SECONDS, Ease::InOut), {Prop("latitude", ConstantsApp::CURRENT_LATITUDE),
                                                           Prop("longitude", ConstantsApp::CURRENT_LONGITUDE)});
    // The number jumps to the new accuracy now, while the circle takes the glide to reach it.
    accuracy = ConstantsApp::LOCATION_ACCURACY;
    if (_accuracyCircle) _tween->tween(Info(_accuracyCircle, GLIDE_SECONDS, Ease::InOut), {Prop("scale", accuracy)});
}
