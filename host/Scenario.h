#pragma once
// A scripted session: settings given as the flags are, then steps played one after another
// (docs/scenarios.md). readScenario turns the JSON text into steps, or says which step it cannot
// read and why; it touches nothing else, so anything may be fed to it.
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

struct Condition {
    enum class Kind { Screen, Active, Inactive, Photos, Shown, Pins, PhotoAt, Record, Log, File, Near };
    Kind kind = Kind::Screen;
    std::string text;       // screen path, object name, log text, file glob
    int count = 0;          // photos, shown, pins; photoAt's record index
    float within = 0;       // photoAt, near: units
    glm::vec3 position{0};  // near
    // record: the fields to compare, each only when given
    std::optional<bool> starred;
    std::optional<std::string> date;   // the record's custom date begins with it
    std::optional<std::string> place;  // the record's place name contains it
    std::optional<glm::vec3> stored;   // the record's stored position is within `within` of it
};

// One raw touch event of a "touches" step.
struct TouchEvent {
    enum class Phase { Began, Moved, Ended, Canceled };
    int finger = 0;
    Phase phase = Phase::Began;
    glm::vec2 at{0};
};

struct Step {
    enum class Kind {
        Wait,
        Until,
        Tap,
        Drag,
        Pinch,
        Touches,
        Back,
        Orientation,
        Pose,
        Fix,
        LocationEnabled,
        Focus,
        Background,
        LowMemory,
        Pick,
        Screenshot,
        Restart,
        Quit,
        Expect
    };
    enum class TapTarget { Name, Operation, Point };
    Kind kind = Kind::Wait;
    std::string source;   // the step as written, for messages
    float seconds = 0;    // wait; until's timeout; drag and pinch duration
    Condition condition;  // until, expect
    TapTarget tapTarget = TapTarget::Point;
    std::string text;                // tap name or operation; pick path; screenshot file; orientation
    glm::vec2 from{0}, to{0};        // tap point (from), drag; pinch centre (from)
    std::string fromName;            // drag: starts at the centre of this object instead of `from`
    bool relative = false;           // drag: `to` is an offset from the start ("by")
    float fromSpan = 0, toSpan = 0;  // pinch finger distance, pixels
    std::vector<TouchEvent> touches;
    glm::vec3 position{0}, euler{0};  // pose
    double latitude = 0, longitude = 0;
    float accuracy = 5;  // fix, metres
    bool on = false;     // locationEnabled, focus, background
};

struct Scenario {
    std::vector<std::pair<std::string, std::string>> settings;  // name, value as a flag would take it
    std::vector<Step> steps;
};

struct ScenarioRead {
    std::optional<Scenario> scenario;
    std::string error;   // when there is no scenario
    int stepIndex = -1;  // the step the error is in; -1 outside the steps
};

ScenarioRead readScenario(std::string_view text);

// "step 3 ({"tap": "X"})": how messages name a step.
std::string describeStep(size_t index, const Step& step);

}  // namespace host
