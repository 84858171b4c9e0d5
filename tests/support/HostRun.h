#pragma once
// Runs the ormaline binary as a user would and collects its exit code and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host_test {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Whether the app has this screen (its template under resources/Screens/).
inline bool screenBuilt(const char* name) {
    return std::filesystem::exists(std::string(ORMALINE_SOURCE_DIR) + "/resources/Screens/" + name + ".json");
}

// For a run that must not find a display: headless, whatever the machine has.
inline const std::map<std::string, std::string> NO_DISPLAY = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// The environment of this process with some variables changed (empty value: removed).
//
// Under AddressSanitizer the app run whole keeps its memory-error checks but not the leak check at
// its exit: that check stops every thread of a program with the GL driver's, the decoders' and the
// tile worker's threads about, and LeakSanitizer's tracer crashes there now and then ("Tracer
// caught signal 11", the run's exit code 1 whatever the app did). Leaks are the suite's own
// processes' to find.
inline std::vector<std::string> environmentWith(std::map<std::string, std::string> changes) {
    if (!changes.count("ASAN_OPTIONS")) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        changes["ASAN_OPTIONS"] = std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// The arguments with the generated test scene as the back camera unless they name one: runs whose
// pictures or timings were made with that feed keep it now that the rendered place is the default.
inline std::vector<std::string> withTestCamera(std::vector<std::string> args) {
    for (const std::string& a : args)
        if (a == "--camera" || a.rfind("--camera=", 0) == 0) return args;
    args.insert(args.end(), {"--camera", "test"});
    return args;
}

class Process {
public:
    Process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& outputFile)
        : _outputFile(outputFile) {
        std::vector<std::string> argv = {ORMALINE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        auto envStrings = environmentWith(env);
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (_pid > 0 && !_done) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }

    std::string output() const {
        std::ifstream in(_outputFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool waitForOutput(const std::string& text, std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void signal(int sig) const {
        if (_pid > 0) kill(_pid, sig);
    }
    // The exit code, or -1 when it did not end in time (it is killed then).
    int wait(std::chrono::seconds limit) {
        if (_pid <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t _pid = -1;
    bool _done = false;
    std::string _outputFile;
};

// The run is stopped (exit code -1) when it takes longer than limit.
inline Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::string& outputFile, std::chrono::seconds limit = std::chrono::seconds(60)) {
    Process p(args, env, outputFile);
    Outcome o;
    o.exitCode = p.wait(limit);
    o.output = p.output();
    return o;
}

}  // namespace host_test
