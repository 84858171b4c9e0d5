#pragma once
// A line the window host shows over whatever screen is up, for a failure the user has to act on
// that no screen of the app shows (a page the system browser could not open from the intro,
// which has no notice box of its own). It stays a few seconds, then fades.
#include <string>

namespace host {

// Once, by the window host before its frame loop: the line's drawing pass.
void installWindowNotice();
// Main thread. Replaces the line shown, if any.
void showWindowNotice(const std::string& line);

}  // namespace host
