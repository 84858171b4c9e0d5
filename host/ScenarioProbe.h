#pragma once
// What a scripted session reads from the running app, through the public faces of the engine,
// the screen manager and the photo library: where a named widget or scene object is on the
// screen, and whether a condition holds.
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "host/Scenario.h"

namespace engine {
class CaptureLogSink;
}

namespace host::probe {

// The centre on the screen (pixels, bottom-left origin) of the active object of that name:
// a UI widget by its rectangle, a scene object by the camera that draws it. Empty with the
// reason in whyNot when it is not there or not on the screen.
std::optional<glm::vec2> objectOnScreen(const std::string& name, std::string& whyNot);
// The centre of the interactable button bound to the operation, where a finger would land on it
// (not on a widget in front of it).
std::optional<glm::vec2> operationOnScreen(const std::string& operation, std::string& whyNot);

// Empty when the condition holds; otherwise what was found instead.
std::optional<std::string> failing(const Condition& condition, const engine::CaptureLogSink& log);

}  // namespace host::probe
