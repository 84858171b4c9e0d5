#include "host/ScenarioLives.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Settings.h"
#include "host/Flags.h"
#include "host/QuitSignals.h"
#include "host/RegularFile.h"
#include "host/ScenarioRunner.h"

namespace host {
namespace {

constexpr std::uintmax_t MAX_SCENARIO_BYTES = 16u << 20;

std::string folderOf(const std::string& file) {
    std::error_code ec;
    return std::filesystem::absolute(file, ec).parent_path().string();
}

}  // namespace

bool loadScenario(int argc, char** argv, Scenario& scenario, std::string& reason) {
    const std::string file = engine::Settings::get("scenario");
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MAX_SCENARIO_BYTES) {
        reason = "--scenario " + file + (ec ? " cannot be read" : " is larger than 16 MB");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ScenarioRead read = readScenario(text.str());
    if (!read.scenario) {
        reason = "--scenario " + file + ": " +
                 (read.stepIndex > 0 ? "step " + std::to_string(read.stepIndex) + ": " : "") + read.error;
        return false;
    }
    scenario = std::move(*read.scenario);

    const std::string folder = folderOf(file);
    for (auto [name, value] : scenario.settings) {
        // A picture or video the scenario names travels with it: relative to its own folder.
        const bool cameraFile = (name == "camera" || name == "front-camera") && value != "world" && value != "test" &&
                                value != "none" && value.rfind("test:", 0) != 0 && value.rfind("/dev/", 0) != 0;
        if ((cameraFile || name == "pick") && !value.empty() && std::filesystem::path(value).is_relative())
            value = (std::filesystem::path(folder) / value).lexically_normal().string();
        if (std::string problem = checkSetting(name, value); !problem.empty()) {
            reason = "--scenario " + file + ": " + problem;
            return false;
        }
        if (givenOnCommandLine(argc, argv, name)) continue;
        // A switch turned off is no setting at all.
        if (value.empty()) engine::Settings::clear(name);
        else engine::Settings::set(name, value);
    }
    // The session's fix steps move the position, unless the run names another source.
    if (!engine::Settings::has("location")) engine::Settings::set("location", "scripted");

    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        if (step.kind != Step::Kind::Pick || step.text.empty()) continue;
        std::filesystem::path path = step.text;
        if (path.is_relative()) path = std::filesystem::path(folder) / path;
        // Looked at without opening it for a read that could wait: a FIFO would hold the start.
        if (std::string problem = regularFileProblem(path.string()); !problem.empty()) {
            reason = "--scenario " + file + ": step " + std::to_string(i + 1) + ": pick " + problem;
            return false;
        }
    }
    // The --out folder is made once the host has accepted every flag (acceptRun).
    return true;
}

int runScenarioLives(const Scenario& scenario, const std::function<int()>& life) {
    const std::string folder = folderOf(engine::Settings::get("scenario"));
    const std::string out = engine::Settings::get("out", ".");
    size_t firstStep = 0;
    int lives = 0;
    for (;;) {
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("ormaline: pipe");
            return 1;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        beforeFork();
        const pid_t child = fork();
        if (child < 0) {
            afterForkInParent(0);
            std::perror("ormaline: fork");
            return 1;
        }
        if (child == 0) {
            afterForkInChild();
            // A run stopped from outside stops the app it is running too.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() == 1) std::exit(1);
            close(channel[0]);
            int code = 0;
            size_t next = 0;
            {
                ScenarioRunner runner(scenario, firstStep, folder, out);
                ScenarioRunner::active(&runner);
                code = life();
                next = runner.nextStep();
            }
            if (code == ScenarioRunner::RESTART_EXIT) {
                const std::string message = std::to_string(next) + "\n";
                if (write(channel[1], message.data(), message.size()) < 0) code = 1;
            }
            close(channel[1]);
            std::fflush(stdout);
            std::fflush(stderr);
            std::exit(code);
        }
        afterForkInParent(child);
        close(channel[1]);
        std::string message;
        char buffer[64];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
            // A quit signal to this process quits the app's life as its own quit would.
            if (n < 0 && errno == EINTR) {
                passQuitToChild();
                continue;
            }
            if (n < 0) break;
            message.append(buffer, static_cast<size_t>(n));
        }
        close(channel[0]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) passQuitToChild();
        childEnded();
        if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "ormaline: the app died of signal %d during the scenario\n", WTERMSIG(status));
            return 1;
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        ++lives;
        if (code == 0)
            std::printf("ormaline: scenario passed: %zu steps in %d run%s of the app\n", scenario.steps.size(), lives,
                        lives == 1 ? "" : "s");
        if (code != ScenarioRunner::RESTART_EXIT) return code;
        if (quitSignalled()) {
            std::fprintf(stderr, "ormaline: the scenario was stopped by a signal before it restarted the app\n");
            return 1;
        }
        const size_t next = std::strtoull(message.c_str(), nullptr, 10);
        if (message.empty() || next <= firstStep) {
            std::fprintf(stderr, "ormaline: the app restarted without saying where the scenario goes on\n");
            return 1;
        }
        firstStep = next;
    }
}

}  // namespace host
