// Certificates are verified: an HTTPS server on the loopback interface with a self-signed
// certificate (made by openssl, served by Debian's python3) is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "services/http/linux/CurlHttpClient.h"
#include "support/Frames.h"
#include "support/TempDir.h"

// Makes a key and certificate with openssl in a temporary folder, serves them from a Python child
// process, and requests its root page until the reply is something other than a failed connection.
// The openssl run is waited for, since the server loads its files, while the server runs on until
// the Reap guard ends it. Frames are run while each reply is awaited.
extern char** environ;

using namespace std::chrono_literals;

namespace {

pid_t spawnQuiet(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers stay valid because args is this function's own copy and is not changed again
    // before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The p variant searches PATH, which finds plain "openssl"; a name with a slash is used as it
    // stands.
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Gives the exit status, or -1 when the program could not start or was ended by a signal.
int runToEnd(std::vector<std::string> args) {
    pid_t pid = spawnQuiet(std::move(args));
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* SERVER = R"(
import http.server, ssl, sys
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
server = http.server.HTTPServer(("127.0.0.1", port), http.server.SimpleHTTPRequestHandler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)";

}  // namespace

TEST(TlsVerification, ASelfSignedCertificateIsRefused) {
    testing_support::TempDir dir;
    ASSERT_EQ(runToEnd({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.file("key.pem"),
                        "-out", dir.file("cert.pem")}),
              0)
        << "openssl must be installed";
    dir.write("server.py", SERVER);
    // The probe's destructor closes its socket as the lambda returns, so the Python server can
    // bind the same port.
    const int port = [] {
        testing_support::LoopbackHttpServer probe;
        return probe.port();
    }();
    pid_t python = spawnQuiet(
        {"/usr/bin/python3", dir.file("server.py"), std::to_string(port), dir.file("cert.pem"), dir.file("key.pem")});
    ASSERT_GT(python, 0);
    // Also ends the server when a later ASSERT leaves the test. The check above must come first:
    // kill with pid -1 would signal every process it may.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{python};

    services::CurlHttpClient client;
    std::optional<services::HttpResponse> answer;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The server needs a moment to start: a refused connection means try again.
    while (std::chrono::steady_clock::now() < deadline) {
        auto result = std::make_shared<std::optional<services::HttpResponse>>();
        client.send({"https://127.0.0.1:" + std::to_string(port) + "/"},
                    [result](const services::HttpResponse& r) { *result = r; });
        while (!result->has_value()) {
            std::this_thread::sleep_for(2ms);
            testing_support::runFrame();
        }
        answer = *result;
        // Matches both "Connect" and "connect". Any other outcome, success included, ends the
        // retries.
        if (answer->error.find("onnect") == std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isNetworkError);
    // A server that never came up is a network error too, so the text has to name the certificate.
    EXPECT_NE(answer->error.find("certificate"), std::string::npos) << answer->error;
}
