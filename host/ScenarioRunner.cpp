/*
 * Plays a scenario by keeping a cursor, _index, into its step list and advancing it from
 * beforeFrame. Steps that need no frame of their own run back to back within one call, while waits
 * and touch gestures return Running and resume on the next call. _phase and _elapsed hold the
 * progress of the current step and go back to zero whenever the cursor moves. Conditions are
 * judged by the probe functions, partly from the log lines captured since construction. A failure,
 * a restart, a quit or the end of the list sets _done, after which the stored _ending is the
 * answer to every further call.
 */
#include "host/ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiRaycaster.h"
#include "host/DeviceTurn.h"
#include "host/ScenarioProbe.h"
#include "host/Screenshot.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"
#include "services/gallery/linux/ScriptedPicker.h"
#include "services/location/linux/ScriptedLocation.h"

namespace host {
namespace {

ScenarioRunner* activeRunner = nullptr;

// Null when the location service in use is not the scripted one, so callers have to test the
// result before feeding it.
services::ScriptedLocation* scriptedLocation() {
    return dynamic_cast<services::ScriptedLocation*>(&services::Services::location());
}

// Any name without a line here, a misspelt one included, turns the device to portrait rather than
// failing the step.
engine::DeviceOrientation orientationNamed(const std::string& name) {
    using engine::DeviceOrientation;
    if (name == "landscape-left") return DeviceOrientation::LandscapeLeft;
    if (name == "landscape-right") return DeviceOrientation::LandscapeRight;
    if (name == "face-up") return DeviceOrientation::FaceUp;
    return DeviceOrientation::Portrait;
}

// Gives a noun phrase that completes "waiting for ..." in the timeout message, for example "3
// saved photos".
std::string describe(const Condition& c) {
    using Kind = Condition::Kind;
    switch (c.kind) {
        case Kind::Screen: return "the screen " + c.text;
        case Kind::Active: return c.text + " active";
        case Kind::Inactive: return c.text + " inactive";
        case Kind::Photos: return std::to_string(c.count) + " saved photos";
        case Kind::Shown: return std::to_string(c.count) + " photos shown";
        case Kind::Pins: return std::to_string(c.count) + " pins on the map";
        case Kind::PhotoAt: return "saved photo " + std::to_string(c.count) + " at its stored position";
        case Kind::Record: return "saved photo " + std::to_string(c.count) + " as described";
        case Kind::Log: return "a log line with \"" + c.text + "\"";
        case Kind::File: return "a file matching " + c.text;
        case Kind::Near: return c.text + " near the position";
    }
    return "the condition";
}

}  // namespace

ScenarioRunner::ScenarioRunner(const Scenario& scenario, size_t firstStep, std::string folder, std::string outFolder)
    : _scenario(scenario), _index(firstStep), _folder(std::move(folder)), _out(std::move(outFolder)) {
    // Attached before the first step plays, so a log condition can also match lines written by
    // earlier steps of this run.
    _log = engine::CaptureLogSink::attach();
}

ScenarioRunner::~ScenarioRunner() {
    engine::Log::removeSink(_log);
    // Only the registered runner clears the pointer, so destroying one runner leaves another's
    // registration in place.
    if (activeRunner == this) activeRunner = nullptr;
}

ScenarioRunner* ScenarioRunner::active() { return activeRunner; }
void ScenarioRunner::active(ScenarioRunner* runner) { activeRunner = runner; }

// Needs _index to be on a real step, because it reads that step for the message; call it before
// moving the cursor. Setting _done makes the failure final: later frames skip the loop and get
// Failed again from _ending.
ScenarioRunner::Verdict ScenarioRunner::_fail(const std::string& reason) {
    // The step as written and the reason carry the scenario's own text (names, log text): a
    // bidirectional override or a line separator in it would turn or break the line where it is read.
    const std::string line =
        engine::escapeForLog("Scenario " + describeStep(_index, _scenario.steps[_index]) + " failed: " + reason);
    engine::Log::error(line);
    std::fprintf(stderr, "ormaline: %s\n", line.c_str());
    _done = true;
    _ending = Verdict::Failed;
    return Verdict::Failed;
}

ScenarioRunner::Verdict ScenarioRunner::runEnded() {
    if (_done) return _ending;
    // The last gesture may have finished in the previous frame with no further beforeFrame call to
    // close the session; with no steps left, that still passes.
    if (_index >= _scenario.steps.size()) return Verdict::Passed;
    return _fail("the run ended before this step was done");
}

// Carries out the steps that are complete as soon as they are issued. False means nothing was done
// and beforeFrame must handle the kind itself, so a new kind added here must return true or it is
// processed twice.
bool ScenarioRunner::_instant(const Step& s) {
    using Kind = Step::Kind;
    using engine::Application;
    switch (s.kind) {
        case Kind::Orientation: turnDeviceTo(orientationNamed(s.text)); return true;
        case Kind::Pose: {
            services::ArPose pose;
            pose.position = s.position;
            pose.rotation = engine::Transform::fromEuler(s.euler);
            services::Services::arSession().cameraPose(pose);
            return true;
        }
        case Kind::Focus:
            Application::notify(s.on ? Application::Notice::FocusGained : Application::Notice::FocusLost);
            return true;
        case Kind::Background:
            Application::notify(s.on ? Application::Notice::Background : Application::Notice::Foreground);
            return true;
        case Kind::LowMemory: Application::notify(Application::Notice::LowMemory); return true;
        case Kind::Pick:
            // A pick without a path stands for the user closing the picker without choosing.
            if (s.text.empty()) {
                services::ScriptedPicker::queueCancel();
            } else {
                std::filesystem::path path = s.text;
                if (path.is_relative()) path = std::filesystem::path(_folder) / path;
                // Normalising works on the text alone and needs no file to exist: "shots/../a.jpg"
                // becomes "a.jpg".
                services::ScriptedPicker::queueAnswer(path.lexically_normal().string());
            }
            return true;
        default: return false;
    }
}

// Touch gestures: true once the gesture's last touch has been given to this frame.
bool ScenarioRunner::_gesture(const Step& s, float dt) {
    using Kind = Step::Kind;
    switch (s.kind) {
        case Kind::Tap:
            // A tap spans two frames, down in the first and up in the second, so the app sees the
            // finger held for one frame.
            if (_phase == 0) {
                engine::Input::fingerDown(0, s.from);
                _phase = 1;
                return false;
            }
            engine::Input::fingerUp(0, s.from);
            return true;
        case Kind::Drag: {
            if (_phase == 0) {
                engine::Input::fingerDown(0, s.from);
                _phase = 1;
                return false;
            }
            _elapsed += dt;
            // Time counts from the frame after the touch went down. With seconds 0.5 and dt 0.25,
            // t is 0.5 and then 1, so the finger lifts on the third frame. A duration of zero goes
            // straight to 1, which also avoids dividing by zero.
            const float t = s.seconds > 0 ? std::min(1.0f, _elapsed / s.seconds) : 1.0f;
            const glm::vec2 at = s.from + (s.to - s.from) * t;
            engine::Input::fingerMove(0, at);
            if (t < 1) return false;
            engine::Input::fingerUp(0, at);
            return true;
        }
        case Kind::Pinch: {
            // Places both fingers level with the centre, half the span to each side: centre (400,
            // 300) and span 200 give (300, 300) and (500, 300).
            const auto fingers = [&](float span) {
                const glm::vec2 half(span * 0.5f, 0);
                return std::pair{s.from - half, s.from + half};
            };
            if (_phase == 0) {
                auto [a, b] = fingers(s.fromSpan);
                engine::Input::fingerDown(0, a);
                engine::Input::fingerDown(1, b);
                _phase = 1;
                return false;
            }
            _elapsed += dt;
            const float t = s.seconds > 0 ? std::min(1.0f, _elapsed / s.seconds) : 1.0f;
            auto [a, b] = fingers(s.fromSpan + (s.toSpan - s.fromSpan) * t);
            engine::Input::fingerMove(0, a);
            engine::Input::fingerMove(1, b);
            // Both fingers have already been moved to the final span when t reaches 1, so they
            // lift exactly where the gesture was meant to end.
            if (t < 1) return false;
            engine::Input::fingerUp(0, a);
            engine::Input::fingerUp(1, b);
            return true;
        }
        case Kind::Touches:
            // The whole list goes into one frame in the order written; spreading touches over
            // frames takes several steps.
            for (const TouchEvent& t : s.touches) {
                switch (t.phase) {
                    case TouchEvent::Phase::Began: engine::Input::fingerDown(t.finger, t.at); break;
                    case TouchEvent::Phase::Moved: engine::Input::fingerMove(t.finger, t.at); break;
                    case TouchEvent::Phase::Ended: engine::Input::fingerUp(t.finger, t.at); break;
                    case TouchEvent::Phase::Canceled: engine::Input::fingerCancel(t.finger); break;
                }
            }
            return true;
        case Kind::Back: engine::Input::pressBackKey(); return true;
        default: return true;
    }
}

ScenarioRunner::Verdict ScenarioRunner::beforeFrame(float dt) {
    using Kind = Step::Kind;
    // Each pass handles the step under the cursor: continue goes on to the next step in the same
    // frame, return hands the frame to the app.
    while (!_done && _index < _scenario.steps.size()) {
        // A copy, because taps and drags below overwrite its points. The scenario stays as
        // written, and a relative drag adds its start to a fresh offset each frame instead of
        // piling it up.
        Step step = _scenario.steps[_index];
        const auto next = [&] {
            ++_index;
            _elapsed = 0;
            _phase = 0;
        };
        if (_instant(step)) {
            next();
            continue;
        }
        switch (step.kind) {
            case Kind::Wait:
                // Tested before dt is added, so a wait of zero costs no frame. The small tolerance
                // absorbs rounding in the summed frame times, which could otherwise fall just
                // short and cost one frame more.
                if (_elapsed >= step.seconds - 1e-4f) {
                    next();
                    continue;
                }
                _elapsed += dt;
                return Verdict::Running;
            case Kind::Until:
                // Looked at before the clocks, so a condition that already holds takes no frame
                // and one that comes true right at the deadline still passes.
                if (!probe::failing(step.condition, *_log)) {
                    next();
                    continue;
                }
                // The app's clock runs ahead of the wall clock in fixed steps, while its workers
                // (an encoder finishing a video, a decoder) take wall-clock time: the wait ends
                // only when both have run out.
                if (_phase == 0) {
                    _wallStart = std::chrono::steady_clock::now();
                    _phase = 1;
                }
                if (_elapsed >= step.seconds &&
                    std::chrono::steady_clock::now() - _wallStart >= std::chrono::duration<float>(step.seconds)) {
                    const auto why = probe::failing(step.condition, *_log);
                    char seconds[32];
                    // %g keeps the number short: 2.5 prints as "2.5", where std::to_string would
                    // give "2.500000".
                    std::snprintf(seconds, sizeof seconds, "%g", step.seconds);
                    return _fail(std::string("timed out after ") + seconds + " s waiting for " +
                                 describe(step.condition) + ": " + why.value_or(""));
                }
                _elapsed += dt;
                return Verdict::Running;
            // Judged once, on the spot; a condition that needs time to come true belongs in an
            // until step.
            case Kind::Expect:
                if (const auto why = probe::failing(step.condition, *_log)) return _fail(*why);
                next();
                continue;
            case Kind::Fix:
            case Kind::LocationEnabled: {
                services::ScriptedLocation* location = scriptedLocation();
                if (!location)
                    return _fail("the location is not scripted: leave --location unset or give \"scripted\"");
                if (step.kind == Kind::Fix) location->feed(step.latitude, step.longitude, step.accuracy);
                else location->enabledByUser(step.on);
                next();
                continue;
            }
            case Kind::Screenshot: {
                const std::string path = (std::filesystem::path(_out) / step.text).string();
                if (!writeScreenshot(path)) return _fail("the screenshot " + path + " could not be written");
                next();
                continue;
            }
            // The cursor moves past this step before the run ends, so nextStep() names the one
            // after it. Otherwise the life after a restart would meet the same restart again.
            case Kind::Restart:
            case Kind::Quit:
                // As a user leaves the app; the host ends the run after this frame.
                next();
                _done = true;
                _ending = step.kind == Kind::Restart ? Verdict::Restart : Verdict::Passed;
                engine::Application::quit();
                return _ending;
            case Kind::Tap:
                // The target is looked up only when the finger goes down. Looking again for the
                // lift could fail or give another point if the touch itself moved or hid the
                // object.
                if (_phase == 0 && step.tapTarget != Step::TapTarget::Point) {
                    std::string whyNot;
                    const auto at = step.tapTarget == Step::TapTarget::Name
                                        ? probe::objectOnScreen(step.text, whyNot)
                                        : probe::operationOnScreen(step.text, whyNot);
                    if (!at) return _fail(whyNot);
                    _tapPoint = *at;
                    // Where the finger went, and what UI it came down on, for whoever mends a scenario.
                    const auto ui = engine::UiRaycaster::raycastAll(*at);
                    engine::Log::info("Scenario: tap " + engine::quoteForLog(step.source) + " at " +
                                      std::to_string(static_cast<int>(at->x)) + ", " +
                                      std::to_string(static_cast<int>(at->y)) +
                                      (ui.empty() ? std::string() : " (on \"" + ui.front()->name() + "\")"));
                }
                // The copied step has its original point again on the second frame, so the
                // remembered one is put back for the lift.
                if (step.tapTarget != Step::TapTarget::Point) step.from = _tapPoint;
                if (_gesture(step, dt)) next();
                return Verdict::Running;
            case Kind::Drag:
                if (_phase == 0) {
                    _tapPoint = step.from;
                    if (!step.fromName.empty()) {
                        std::string whyNot;
                        const auto at = probe::objectOnScreen(step.fromName, whyNot);
                        if (!at) return _fail(whyNot);
                        _tapPoint = *at;
                    }
                }
                step.from = _tapPoint;
                // A relative drag's end is an offset from its start: start (50, 60) and offset
                // (100, 0) end at (150, 60).
                if (step.relative) step.to += _tapPoint;
                if (_gesture(step, dt)) next();
                return Verdict::Running;
            // The remaining kinds are input too, so even one that finishes at once returns Running
            // and lets the frame consume it before the next step.
            default:
                if (_gesture(step, dt)) next();
                return Verdict::Running;
        }
    }
    // Reached on the call after a final gesture, so the app has had a frame to react to it.
    // _ending still holds its initial Passed here.
    if (!_done) {
        // Every step has been played: the session ends as a user leaves the app.
        _done = true;
        engine::Application::quit();
    }
    return _ending;
}

// Running shares exit code 0 with Passed through the default.
int ScenarioRunner::exitCode(Verdict verdict) {
    switch (verdict) {
        case Verdict::Failed: return 1;
        case Verdict::Restart: return RESTART_EXIT;
        default: return 0;
    }
}

}  // namespace host
