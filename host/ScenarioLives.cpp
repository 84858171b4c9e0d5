/*
 * Plays a scenario as a chain of forked processes. The parent forks, the child runs the app once
 * under a ScenarioRunner that starts at firstStep, and the parent waits for its exit code. On
 * RESTART_EXIT the child has first written the index of the next step into a pipe, and the parent
 * forks again from there; any other code ends the run. That index is all one life hands to the
 * next.
 */
#include "host/ScenarioLives.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Settings.h"
#include "host/QuitSignals.h"
#include "host/ScenarioFile.h"
#include "host/ScenarioRunner.h"

namespace host {

int runScenarioLives(const Scenario& scenario, const std::function<int()>& life) {
    const std::string folder = scenarioFolder();
    const std::string out = engine::Settings::get("out", ".");
    size_t firstStep = 0;
    int lives = 0;
    for (;;) {
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("ormaline: pipe");
            return 1;
        }
        // Unflushed output is copied by fork and would be printed by both processes.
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
            // The parent may have died before prctl was in force, and then no death signal comes.
            if (getppid() == 1) std::exit(1);
            close(channel[0]);
            int code = 0;
            size_t next = 0;
            {
                // The inner scope destroys the runner before std::exit, which does not unwind
                // locals.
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
        // While the parent held its own write end, the read below would never reach end of file.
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
        // The index must grow with each restart, or the run could repeat the same steps for ever.
        // After a life that began at 4, "7" goes on and "4" is refused.
        if (message.empty() || next <= firstStep) {
            std::fprintf(stderr, "ormaline: the app restarted without saying where the scenario goes on\n");
            return 1;
        }
        firstStep = next;
    }
}

}  // namespace host
