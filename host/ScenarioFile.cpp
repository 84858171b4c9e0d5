#include "host/ScenarioFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Settings.h"
#include "host/Flags.h"
#include "host/RegularFile.h"

namespace host {
namespace {

constexpr std::uintmax_t MAX_SCENARIO_BYTES = 16u << 20;

}  // namespace

std::string scenarioFolder() {
    std::error_code ec;
    return std::filesystem::absolute(engine::Settings::get("scenario"), ec).parent_path().string();
}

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

    const std::string folder = scenarioFolder();
    for (auto [name, value] : scenario.settings) {
        // A picture or video the scenario names travels with it: relative to its own folder.
        const bool cameraFile = (name == "camera" || name == "front-camera") && value != "world" && value != "test" &&
                                value != "browser" && value != "none" && value.rfind("test:", 0) != 0 &&
                                value.rfind("/dev/", 0) != 0;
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

}  // namespace host
