// The scenario reader: whatever it is fed, it reads a scenario or says why not, never throws, and
// every step it accepts is within the bounds the player relies on (finite numbers, a finger 0-9,
// a place on the globe, screenshots and file patterns that stay inside their folders).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/Scenario.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void checkCondition(const host::Condition& c) {
    using Kind = host::Condition::Kind;
    require(c.count >= 0 && std::isfinite(c.within) && c.within >= 0 && finite(c.position));
    if (c.stored) require(finite(*c.stored));
    if (c.kind == Kind::File) require(!c.text.empty() && c.text.front() != '/' && c.text.find("..") == std::string::npos);
}

void checkStep(size_t index, const host::Step& s) {
    using Kind = host::Step::Kind;
    require(std::isfinite(s.seconds) && s.seconds >= 0);
    require(finite(s.from) && finite(s.to) && finite(s.position) && finite(s.euler));
    require(std::isfinite(s.fromSpan) && std::isfinite(s.toSpan) && std::isfinite(s.accuracy) && s.accuracy >= 0);
    for (const auto& touch : s.touches) require(touch.finger >= 0 && touch.finger <= 9 && finite(touch.at));
    if (s.kind == Kind::Fix) require(std::fabs(s.latitude) <= 90 && std::fabs(s.longitude) <= 180);
    if (s.kind == Kind::Screenshot)
        require(s.text.find('/') == std::string::npos && s.text.size() > 4 &&
                s.text.compare(s.text.size() - 4, 4, ".png") == 0);
    if (s.kind == Kind::Until || s.kind == Kind::Expect) checkCondition(s.condition);
    require(!host::describeStep(index, s).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const host::ScenarioRead read = host::readScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.scenario) {
        require(!read.error.empty());
        return 0;
    }
    // Names are checked against the flags when the settings are applied; "steps" is never one.
    for (const auto& [name, value] : read.scenario->settings) require(name != "steps");
    for (size_t i = 0; i < read.scenario->steps.size(); ++i) checkStep(i, read.scenario->steps[i]);
    return 0;
}
