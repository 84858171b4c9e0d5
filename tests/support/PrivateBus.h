#pragma once
// A D-Bus bus of the test's own: a dbus-daemon with the session configuration, started by the
// test and ended with it, so stand-in services never meet the machine's buses.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace testing_support {

class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, out[0]);
        // Its complaints about the sandbox it runs in are not the test's.
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        std::string program = "dbus-daemon", session = "--session", print = "--print-address=1", fork = "--nofork";
        char* argv[] = {program.data(), session.data(), print.data(), fork.data(), nullptr};
        if (posix_spawnp(&_pid, program.c_str(), &files, nullptr, argv, environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&files);
        close(out[1]);
        char c;
        while (_pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') _address += c;
        close(out[0]);
    }
    ~PrivateBus() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        int status;
        waitpid(_pid, &status, 0);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return _address; }

private:
    pid_t _pid = -1;
    std::string _address;
};

}  // namespace testing_support
