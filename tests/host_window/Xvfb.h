/*
 * Runs a virtual X server as a child process whose life is tied to one object. The constructor
 * spawns it with the write end of a pipe and blocks until a display number comes back, so
 * afterwards there is either a display() to connect to or a reason in why(). A failed start is not
 * thrown, so callers check display() first. The destructor terminates the server and reaps it, and
 * copying is deleted so that one process has one owner.
 */
#pragma once
// A private X server for one test: Xvfb picks a free display number itself (-displayfd) and
// reports it once it accepts clients, so parallel tests never collide or wait on a guess.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace host_test {

class Xvfb {
public:
    static std::string binary() {
        for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb", "/bin/Xvfb"})
            if (access(path, X_OK) == 0) return path;
        return {};
    }

    // display() is empty when the server did not come up; why() says why.
    Xvfb() {
        const std::string path = binary();
        if (path.empty()) {
            _why = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            _why = "no pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        std::string args[] = {path, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), args[7].data(), args[8].data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a server that dies leaves no writer, so read()
        // returns 0 and the loop below ends at once instead of waiting out its timeout.
        close(fds[1]);
        if (spawned != 0) {
            // Keeps the destructor from signalling or waiting for a process that never started.
            _pid = -1;
            close(fds[0]);
            _why = "Xvfb did not start";
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The 10 seconds apply to each byte; the bytes 9, 9 and a newline give "99" and then the
        // display ":99".
        while (poll(&p, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            _why = "Xvfb did not report a display";
            return;
        }
        _display = ":" + number;
    }
    ~Xvfb() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return _display; }
    const std::string& why() const { return _why; }

private:
    pid_t _pid = -1;
    std::string _display, _why;
};

}  // namespace host_test
