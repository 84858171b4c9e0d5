#pragma once
// Turning the phone: the R key of the window host and --rotate-at-frame of both hosts.
#include "engine/input/Input.h"

namespace host {

// Portrait <-> landscape. The device orientation always follows; the screen turns with it (its
// width and height swap) unless the app has locked the screen to an orientation it does not
// match, as a phone does. Returns true when the screen size changed.
bool turnDevice();

// Holds the device in that orientation: the screen turns to its shape, as turnDevice does;
// lying flat turns nothing. Returns true when the screen size changed.
bool turnDeviceTo(engine::DeviceOrientation orientation);

// The device orientation that matches the current screen shape, set at start-up.
void initialDeviceOrientation();

// The frames (1-based) at which --rotate-at-frame asks for a turn.
bool turnRequestedAtFrame(int frame);

}  // namespace host
