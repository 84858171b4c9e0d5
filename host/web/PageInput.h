#pragma once
// The page's input as the phone's: every finger of a touch screen, the mouse as finger 0 and its
// wheel as a pinch, Escape as the back key and R to turn the device, as in the window. Events
// arrive between frames; they are held and given to the input state at the start of the next
// frame, so a frame sees a touch begin in the frame it was made for.
namespace host::web {

// The element the app draws on (shell.html).
inline constexpr const char* kCanvas = "#canvas";

// Listens on the canvas (and the page, for keys).
void listenToPageInput();
// Once a frame, after engine::Input::beginFrame.
void deliverPageInput(float dt);

}  // namespace host::web
