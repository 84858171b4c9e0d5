#pragma once
// A small HTTP/1.1 server on a free 127.0.0.1 port for the client's tests: each route writes
// whatever bytes it likes (a proper reply, a slow one, a connection dropped half-way), so the
// client meets the faults a real network has.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackHttpServer {
public:
    // Writes the reply for one request on fd; the connection is closed afterwards.
    using Route = std::function<void(LoopbackHttpServer& server, int fd, const std::string& target)>;

    LoopbackHttpServer() {
        _listen = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        listen(_listen, 16);
    }

    ~LoopbackHttpServer() {
        _stopping = true;
        if (_acceptor.joinable()) _acceptor.join();
        for (auto& t : _connections) t.join();
        close(_listen);
    }

    // Routes are matched on the path (the target without its query); set them before start().
    void route(const std::string& path, Route r) { _routes[path] = std::move(r); }
    void start() {
        _acceptor = std::thread([this] { acceptLoop(); });
    }

    int port() const { return _port; }
    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(_port) + target; }
    bool stopping() const { return _stopping; }

    // Request targets received so far (path and query).
    std::vector<std::string> targets() const {
        std::lock_guard lock(_mutex);
        return _targets;
    }

    static void writeAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    static void reply(int fd, int status, const std::string& body, const std::string& headers = "") {
        writeAll(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n" + headers + "\r\n" + body);
    }

    // Sleeps in small steps so that the server can still stop on time.
    void pause(std::chrono::milliseconds total) const {
        const auto until = std::chrono::steady_clock::now() + total;
        while (!_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    void acceptLoop() {
        while (!_stopping) {
            pollfd p{_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept(_listen, nullptr, nullptr);
            if (fd < 0) continue;
            _connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (_stopping || poll(&p, 1, 1000) <= 0) break;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
            const std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);
            {
                std::lock_guard lock(_mutex);
                _targets.push_back(target);
            }
            auto it = _routes.find(target.substr(0, target.find('?')));
            if (it != _routes.end()) it->second(*this, fd, target);
            else reply(fd, 404, "no such route");
        }
        close(fd);
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::map<std::string, Route> _routes;
    std::thread _acceptor;
    std::vector<std::thread> _connections;  // touched by the acceptor only, joined after it
    mutable std::mutex _mutex;
    std::vector<std::string> _targets;
};

}  // namespace testing_support
