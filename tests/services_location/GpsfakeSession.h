#pragma once
// A real gpsd fed by gpsfake from an NMEA log, listening on a free loopback port. Started and
// stopped by the test that owns it (the whole process group goes, gpsd included).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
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

// True when gpsd answers on the port and already has gpsfake's device: a client that starts
// watching before gpsfake has added it may never be fed.
inline bool gpsdHasADeviceOn(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string reply;
    static const char ask[] = "?DEVICES;\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, ask, sizeof ask - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof ask - 1)) {
        char buffer[512];
        ssize_t n;
        while (reply.find("\"class\":\"DEVICES\"") == std::string::npos &&
               (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
        // The whole DEVICES line.
        while (reply.find('\n', reply.find("\"class\":\"DEVICES\"")) == std::string::npos &&
               (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    const size_t devices = reply.find("\"class\":\"DEVICES\"");
    return devices != std::string::npos && reply.find("\"path\":", devices) != std::string::npos;
}

class GpsfakeSession {
public:
    // cycleSeconds: the pause between two sentences of the log, which is played over and over
    // until stop(). A client that starts watching late (a loaded machine, a sanitizer) still sees
    // a whole walk: gpsd reads the device only while a client watches, and what the log said
    // before that is gone.
    GpsfakeSession(const std::string& logPath, double cycleSeconds) : _port(freeLoopbackPort()) {
        std::vector<std::string> args = {
            "gpsfake", "-q", "-c", std::to_string(cycleSeconds), "-P", std::to_string(_port), logPath};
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

    // True once gpsd answers on the port with gpsfake's device in its list. The port was free when
    // it was chosen; another test's server may have taken it since, and a bare accept would not tell.
    bool waitUntilListening(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (gpsdHasADeviceOn(_port)) return true;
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
