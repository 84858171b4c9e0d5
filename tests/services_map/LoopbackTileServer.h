/*
 * Lets a tile source be tested over real sockets without leaving the machine. The constructor
 * opens the port and starts an accepting thread, which gives each connection its own thread; that
 * thread reads one request, logs it, looks up its tile, waits out the delay, replies and closes.
 * Tests register tiles first, since an unknown path gets a 404, and then point the source at
 * templ(). Tiles and log are shared between the test and the connection threads under one mutex,
 * while the counters and the stop flag are atomic.
 */
#pragma once
// A tile server on a free 127.0.0.1 port for the tile source's tests: it serves a PNG per tile
// path with the caching headers a test sets for it, answers If-None-Match with 304 when the
// ETag matches, and counts and logs every request with its headers, and how many ran at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackTileServer {
public:
    struct Tile {
        int status = 200;
        std::string body;     // the image's bytes
        std::string headers;  // extra reply header lines, each ending in \r\n
        std::string etag;     // when set, sent as ETag and matched against If-None-Match
        // The request counts as running during the delay, so a delay is what makes overlapping
        // requests show up in mostAtOnce().
        std::chrono::milliseconds delay{0};
    };
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
    };

    LoopbackTileServer() {
        _listen = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at 0, so the system picks a free one and getsockname() reads back
        // which. Listening starts before the thread does, so a client that connects early waits in
        // the queue.
        bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        listen(_listen, 64);
        _acceptor = std::thread([this] { acceptLoop(); });
    }
    // The acceptor is joined first because it is the one that adds to _connections; after that the
    // list can no longer change while it is walked.
    ~LoopbackTileServer() {
        _stopping = true;
        _acceptor.join();
        for (auto& t : _connections) t.join();
        close(_listen);
    }

    void tile(const std::string& path, Tile t) {
        std::lock_guard lock(_mutex);
        _tiles[path] = std::move(t);
    }
    // The placeholders stay in the text for the tile source to fill in. Filled with 3, 1, 2 it
    // ends in the same string that path(3, 1, 2) returns, which is the key for tile() and hits().
    std::string templ() const { return "http://127.0.0.1:" + std::to_string(_port) + "/tiles/{z}/{x}/{y}.png"; }
    static std::string path(int z, int x, int y) {
        return "/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    }

    std::vector<Request> log() const {
        std::lock_guard lock(_mutex);
        return _log;
    }
    size_t hits(const std::string& path) const {
        std::lock_guard lock(_mutex);
        return static_cast<size_t>(
            std::count_if(_log.begin(), _log.end(), [&](const Request& r) { return r.path == path; }));
    }
    int mostAtOnce() const { return _mostAtOnce; }

private:
    void acceptLoop() {
        while (!_stopping) {
            pollfd p{_listen, POLLIN, 0};
            // Waits at most 20 ms at a time so that the stop flag is noticed; a plain blocking
            // accept() would hang the destructor's join.
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(_listen, nullptr, nullptr);
            if (fd >= 0) _connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    static void writeAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client
            // that has hung up into an error return instead of a SIGPIPE, which would end the test
            // program.
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    void serve(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (_stopping || poll(&p, 1, 1000) <= 0) break;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const int now = ++_atOnce;
        // Raises the maximum without a lock. If another thread changes it first, the exchange
        // fails and reloads seen: with now at 3 and another thread storing 4, the loop ends and 4
        // stays.
        for (int seen = _mostAtOnce; now > seen && !_mostAtOnce.compare_exchange_weak(seen, now);) {}
        Request r;
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) r.path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // Each round takes the text between two line ends, starting after the request line. The
        // blank line that closes the headers has no colon and is skipped.
        for (size_t at = request.find("\r\n"); at != std::string::npos;) {
            const size_t end = request.find("\r\n", at + 2);
            if (end == std::string::npos) break;
            const std::string line = request.substr(at + 2, end - at - 2);
            at = end;
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        Tile t;
        bool known = false;
        {
            // The tile is copied so that the lock is not held through the delay. Logging comes
            // before the delay too, so hits() already counts a request whose reply is still
            // pending.
            std::lock_guard lock(_mutex);
            _log.push_back(r);
            if (auto it = _tiles.find(r.path); it != _tiles.end()) t = it->second, known = true;
        }
        const auto until = std::chrono::steady_clock::now() + t.delay;
        // Sleeps in short slices so that the destructor need not wait out a long delay.
        while (!_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int status = known ? t.status : 404;
        std::string body = known && status == 200 ? t.body : std::string("no tile");
        std::string headers = t.headers;
        if (!t.etag.empty()) {
            headers += "ETag: " + t.etag + "\r\n";
            if (auto match = r.headers.find("if-none-match"); match != r.headers.end() && match->second == t.etag) {
                status = 304;
                body.clear();
            }
        }
        // Counted down before the reply goes out: a client that sends its next request on
        // receiving this one would otherwise look like two at once.
        --_atOnce;
        writeAll(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n" + headers + "\r\n" + body);
        close(fd);
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _atOnce{0}, _mostAtOnce{0};
    std::thread _acceptor;
    std::vector<std::thread> _connections;
    mutable std::mutex _mutex;
    std::map<std::string, Tile> _tiles;
    std::vector<Request> _log;
};

}  // namespace testing_support
