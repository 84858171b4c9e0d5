#pragma once
// A real gpsd fed by gpsfake from an NMEA log, listening on a free loopback port. Started and
// stopped by the test that owns it (the whole process group goes, gpsd included).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

inline int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

inline bool loopbackPortAccepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

class GpsfakeSession {
public:
    // cycleSeconds: the pause between two sentences of the log. singleShot: gpsd goes away a
    // second after the log has been played once.
    GpsfakeSession(const std::string& logPath, double cycleSeconds, bool singleShot) : _port(freeLoopbackPort()) {
        std::vector<std::string> args = {
            "gpsfake", "-q", "-c", std::to_string(cycleSeconds), "-P", std::to_string(_port)};
        if (singleShot) args.insert(args.end(), {"-1", "-W", "1"});
        args.push_back(logPath);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawnp(&_pid, "gpsfake", &files, &attr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    }

    ~GpsfakeSession() { stop(); }

    // True once the daemon accepts connections (it feeds the log when a client watches).
    bool waitUntilListening(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (loopbackPortAccepts(_port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop() {
        if (_pid <= 0) return;
        // SIGINT lets gpsfake clean up its pseudo-terminal and control socket. It is waited for
        // without being reaped, so its process group cannot be reused while whatever is left in
        // the group (gpsd) is killed.
        kill(_pid, SIGINT);
        for (int i = 0; i < 100; ++i) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == _pid)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(-_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        // gpsd's control socket, named after gpsfake, outlives a daemon that was killed.
        unlink(("/tmp/gpsfake-" + std::to_string(_pid) + ".sock").c_str());
        _pid = -1;
    }

    int port() const { return _port; }
    bool started() const { return _pid > 0; }

private:
    int _port;
    pid_t _pid = -1;
};

}  // namespace testing_support
