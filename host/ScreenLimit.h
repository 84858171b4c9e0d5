#pragma once
// The largest screen the current GPU context can draw: the screen is one colour and one depth
// renderbuffer, drawn through one viewport and read back as one texture.
#include <string>

namespace host {

// Empty when width x height fits the current context's limits; else the reason, for stderr.
std::string screenBeyondGpu(int width, int height);

}  // namespace host
