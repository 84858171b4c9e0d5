#pragma once
// Plays a scripted session's steps inside one life of the app. The host calls beforeFrame once
// per frame, after the input state has moved on and before the frame runs: the runner feeds the
// frame its touches, poses, fixes and notices through the same seams the hosts and services use,
// checks conditions on what the last frame left, and says whether the run goes on.
#include <chrono>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "host/Scenario.h"

namespace engine {
class CaptureLogSink;
}

namespace host {

class ScenarioRunner {
public:
    enum class Verdict { Running, Passed, Failed, Restart };

    // Starts at step firstStep (after a restart, the step that follows it). Relative paths of
    // picks are taken from folder; screenshots go into outFolder.
    ScenarioRunner(const Scenario& scenario, size_t firstStep, std::string folder, std::string outFolder);
    ~ScenarioRunner();

    // The runner of this life, when a scenario plays.
    static ScenarioRunner* active();
    static void active(ScenarioRunner* runner);

    Verdict beforeFrame(float dt);
    // The run ended for a reason of its own (the frame limit, the window closed, the app quit
    // by itself): the verdict of a scenario cut short, with the step that was waiting.
    Verdict runEnded();
    // The exit code of a life that ended so: 0 passed, 1 failed, RESTART_EXIT for a restart.
    static constexpr int RESTART_EXIT = 3;
    static int exitCode(Verdict verdict);
    // The step a restart resumes at.
    size_t nextStep() const { return _index; }

private:
    bool _instant(const Step& step);  // false: the step needs this frame (and maybe more)
    bool _gesture(const Step& step, float dt);
    Verdict _fail(const std::string& reason);

    const Scenario& _scenario;
    size_t _index;
    std::string _folder, _out;
    std::shared_ptr<engine::CaptureLogSink> _log;
    // Progress within the current step.
    float _elapsed = 0;
    int _phase = 0;
    std::chrono::steady_clock::time_point _wallStart;  // when an until began waiting
    glm::vec2 _tapPoint{0};                            // where a tap by name went down, so it lifts at the same place
    bool _done = false;
    Verdict _ending = Verdict::Passed;  // what every frame answers once the session is over
};

}  // namespace host
