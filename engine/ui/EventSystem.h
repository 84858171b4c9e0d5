#pragma once
// The UI's share of the frame loop, before the components update: the layout pass of every
// canvas, then touches turned into button presses and clicks. A button is clicked when a touch
// begins on it and ends on it (the topmost UI object under the finger belongs to the button)
// while it is interactable. Installed by the first canvas.
namespace engine {

class EventSystem {
public:
    // Whether a finger is over a raycast target of any canvas. -1 is the primary pointer: its
    // current or last position (the mouse in a window). A finger id that is not down is not
    // over anything.
    static bool isPointerOverUi(int fingerId = -1);

    // Hooks the UI into the frame loop once; later calls do nothing.
    static void install();
    // One frame of UI event handling (what the installed system runs).
    static void processFrame();
};

}  // namespace engine
