#pragma once
// Turning the phone: the R key of the window host, --rotate-at-frame of both hosts and the
// scenario's orientation step; and the screen turning after it as a phone's does.
#include "engine/input/Input.h"

namespace host {

// Portrait <-> landscape. The device orientation always follows; the screen turns with it (its
// width and height swap) unless the app has locked the screen to an orientation it does not
// match, as a phone does. Returns true when the screen size changed.
bool turnDevice();

// Holds the device in that orientation: the screen turns to its shape, as turnDevice does;
// lying flat turns nothing. Returns true when the screen size changed.
bool turnDeviceTo(engine::DeviceOrientation orientation);

// Turns the screen to the shape it should have: the one the app's lock asks for, or with no lock
// the shape the device is held in (lying flat keeps the screen as it is). A phone does this by
// itself when a lock is set or lifted: a screen locked to portrait while the phone is held
// sideways turns, and once a recording lifts its lock the screen catches up with a phone turned
// meanwhile. Like a phone's, the turn waits until the shape has been wanted for
// SCREEN_TURN_DELAY seconds, so a lock that stands for a few frames only (the agreement screen's,
// when it was accepted before and the HUD lifts the lock as it opens) turns nothing. Both hosts
// call it before each frame with the frame's step. Returns true when the screen size changed.
constexpr float SCREEN_TURN_DELAY = 0.4f;
bool keepScreenToItsLock(float dt);

// The device orientation that matches the current screen shape, set at start-up.
void initialDeviceOrientation();

// The frames (1-based) at which --rotate-at-frame asks for a turn.
bool turnRequestedAtFrame(int frame);

}  // namespace host
