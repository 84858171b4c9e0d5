#pragma once
// The window's stand-ins for a phone in the hand: W/A/S/D walk the AR camera forward, left, back
// and right, Q/E move it down and up, dragging with the right mouse button turns it. A file
// dropped on the window answers a gallery pick that waits for one.
namespace host {

// Once, by the window host before its frame loop: hooks the window's events and moves the AR
// session's camera pose every frame.
void installArDesktopControls();

}  // namespace host
