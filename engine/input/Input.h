#pragma once
// The input state of the current frame, fed by the host before the frame runs.
// Positions are pixels from the bottom-left corner of the screen, y up.
#include <glm/glm.hpp>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0};
    glm::vec2 deltaPosition{0};
    float deltaTime = 0;
    TouchPhase phase = TouchPhase::Began;
};

// Device orientation as phones report it.
enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

class Input {
public:
    static const std::vector<Touch>& touches();
    static int touchCount();
    static const Touch* touch(int index);
    static const Touch* touchByFinger(int fingerId);

    // The primary pointer: finger 0 (the mouse in the window host).
    static glm::vec2 pointerPosition();
    static bool pointerDown();
    static bool pointerPressedThisFrame();
    static bool pointerReleasedThisFrame();

    static DeviceOrientation deviceOrientation();
    static bool backKeyPressed();  // this frame

    // Host side. beginFrame moves last frame's touches on (Began → Stationary, Ended → gone);
    // the finger events that follow set this frame's phases.
    static void beginFrame(float frameDelta);
    static void fingerDown(int fingerId, glm::vec2 position);
    static void fingerMove(int fingerId, glm::vec2 position);
    static void fingerUp(int fingerId, glm::vec2 position);
    static void fingerCancel(int fingerId);
    static void deviceOrientation(DeviceOrientation orientation);
    static void pressBackKey();
};

}  // namespace engine
