// The libcurl client against a server on the loopback interface: answers and status codes,
// time-outs, oversized and dropped replies, redirects, and what reaches the log.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "LoopbackHttpServer.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/Services.h"
#include "services/http/linux/CurlHttpClient.h"
#include "support/Frames.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::LoopbackHttpServer;

namespace {

// Sends a request and runs frames until its completion has run on the main thread.
struct Outcome {
    std::optional<HttpResponse> response;
    bool onMainThread = false;
    int framesRun = 0;
};

Outcome fetch(HttpClient& client, const HttpRequest& request, std::chrono::milliseconds limit = 10s) {
    Outcome out;
    auto shared = std::make_shared<Outcome>();
    client.send(request, [shared](const HttpResponse& r) {
        shared->response = r;
        shared->onMainThread = engine::MainThread::isMainThread();
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!shared->response && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        testing_support::runFrame();
        ++shared->framesRun;
    }
    return *shared;
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::adoptCurrentThread();  // as the host does: this thread runs the frames
        server.route("/hello", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::reply(fd, 200, "hello world", "Content-Type: text/plain\r\n");
        });
        server.route("/rejected", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::reply(fd, 401, R"({"message":"Not Authorized - Invalid Token"})");
        });
        server.route("/slow", [](LoopbackHttpServer& s, int fd, const std::string&) {
            s.pause(3s);
            LoopbackHttpServer::reply(fd, 200, "late");
        });
        server.route("/big", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::reply(fd, 200, std::string(2 * 1024 * 1024, 'x'));
        });
        server.route("/endless", [](LoopbackHttpServer& s, int fd, const std::string&) {
            // No length announced: only counting the bytes as they come can stop this one.
            LoopbackHttpServer::writeAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            const std::string chunk = "10000\r\n" + std::string(0x10000, 'y') + "\r\n";
            for (int i = 0; i < 200 && !s.stopping(); ++i) LoopbackHttpServer::writeAll(fd, chunk);
        });
        server.route("/drop", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly part of it");
        });
        server.route("/moved", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::reply(fd, 302, "", "Location: /hello\r\n");
        });
        server.route("/to-file", [](LoopbackHttpServer&, int fd, const std::string&) {
            LoopbackHttpServer::reply(fd, 302, "", "Location: file:///etc/passwd\r\n");
        });
        server.start();
    }

    LoopbackHttpServer server;
    CurlHttpClient client;
};

}  // namespace

TEST_F(CurlHttpClientTest, AnswersArriveOnTheMainThreadAtALaterFrameWithTheirStatus) {
    struct Case {
        const char* target;
        long status;
        const char* text;
    } cases[] = {
        {"/hello?q=1", 200, "hello world"},
        {"/rejected", 401, R"({"message":"Not Authorized - Invalid Token"})"},
        {"/nowhere", 404, "no such route"},
        {"/moved", 200, "hello world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Outcome out = fetch(client, {server.url(c.target)});
        ASSERT_TRUE(out.response);
        EXPECT_FALSE(out.response->isNetworkError) << out.response->error;
        EXPECT_EQ(out.response->statusCode, c.status);
        EXPECT_EQ(out.response->text, c.text);
        EXPECT_EQ(out.response->isHttpError(), c.status >= 400);
        EXPECT_TRUE(out.onMainThread);
        EXPECT_GE(out.framesRun, 1) << "never completed inside send()";
    }
}

TEST_F(CurlHttpClientTest, FaultsAreNetworkErrorsWithNoText) {
    const std::string closedPort = "http://127.0.0.1:" + std::to_string([] {
                                       LoopbackHttpServer unused;  // bound, never listening for accept, then closed
                                       return unused.port();
                                   }()) +
                                   "/";
    struct Case {
        std::string url;
        std::chrono::milliseconds total;
        size_t cap;
        const char* errorContains;
    } cases[] = {
        {server.url("/slow"), 300ms, 1 << 20, "timed out"},
        {server.url("/big"), 10s, 1 << 20, "larger than 1048576 bytes"},
        {server.url("/endless"), 10s, 1 << 20, "larger than 1048576 bytes"},
        {server.url("/drop"), 10s, 1 << 20, ""},
        {server.url("/to-file"), 10s, 1 << 20, ""},
        {closedPort, 10s, 1 << 20, ""},
        {"file:///etc/passwd", 10s, 1 << 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request{c.url};
        request.totalTimeout = c.total;
        request.maxResponseBytes = c.cap;
        const auto began = std::chrono::steady_clock::now();
        Outcome out = fetch(client, request);
        ASSERT_TRUE(out.response);
        EXPECT_TRUE(out.response->isNetworkError);
        EXPECT_TRUE(out.response->text.empty());
        EXPECT_FALSE(out.response->error.empty());
        EXPECT_NE(out.response->error.find(c.errorContains), std::string::npos) << out.response->error;
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2500ms) << "the slow reply was not waited for";
    }
}

TEST_F(CurlHttpClientTest, ASlowReplyDoesNotHoldBackOthers) {
    auto slowDone = std::make_shared<bool>(false);
    HttpRequest slow{server.url("/slow")};
    slow.totalTimeout = 10s;
    client.send(slow, [slowDone](const HttpResponse&) { *slowDone = true; });
    Outcome quick = fetch(client, {server.url("/hello")}, 2s);
    ASSERT_TRUE(quick.response);
    EXPECT_EQ(quick.response->text, "hello world");
    EXPECT_FALSE(*slowDone);
}

TEST_F(CurlHttpClientTest, TheQueryReachesTheServerButNeverTheLog) {
    auto log = engine::CaptureLogSink::attach();
    const std::string secret = "pk.secret-token-value";
    fetch(client, {server.url("/drop?access_token=" + secret)});
    fetch(client, {server.url("/rejected?access_token=" + secret)});
    HttpRequest timedOut{server.url("/slow?access_token=" + secret)};
    timedOut.totalTimeout = 200ms;
    fetch(client, timedOut);

    auto targets = server.targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/drop?access_token=" + secret);
    EXPECT_TRUE(log->contains("HTTP GET \"" + server.url("/drop") + "\" failed"));
    EXPECT_TRUE(log->contains("HTTP GET \"" + server.url("/rejected") + "\" answered 401"));
    EXPECT_TRUE(log->contains(server.url("/slow")));
    for (const auto& line : log->lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

TEST_F(CurlHttpClientTest, FramesRoutinesAwaitTheFuture) {
    engine::Future<HttpResponse> answer = client.get(server.url("/hello"));
    EXPECT_FALSE(answer.ready());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!answer.ready() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        testing_support::runFrame();
    }
    ASSERT_TRUE(answer.ready());
    EXPECT_EQ(answer.value().text, "hello world");
}

TEST_F(CurlHttpClientTest, RequestsStillRunningWhenTheClientGoesAreCancelled) {
    auto client2 = std::make_unique<CurlHttpClient>();
    auto result = std::make_shared<std::optional<HttpResponse>>();
    HttpRequest slow{server.url("/slow")};
    client2->send(slow, [result](const HttpResponse& r) { *result = r; });
    std::this_thread::sleep_for(50ms);
    const auto began = std::chrono::steady_clock::now();
    client2.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1500ms) << "shutting down does not wait for the reply";
    testing_support::runFrame();
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->isNetworkError);
    EXPECT_EQ((*result)->error, "cancelled");
}

TEST(UrlForLog, KeepsSchemeHostPortAndPathOnly) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://api.example.com/geocoding/v5/places/-77.25,43.5.json?access_token=pk.abc",
         "https://api.example.com/geocoding/v5/places/-77.25,43.5.json"},
        {"https://user:pass@tiles.example.com:8443/1/2/3.png", "https://tiles.example.com:8443/1/2/3.png"},
        {"http://host?token=1", "http://host"},
        {"http://host/a#frag@x", "http://host/a"},
        {"http://host/p@th/x", "http://host/p@th/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(urlForLog(c.url), c.logged) << c.url;
}

TEST(HttpServices, TheBoundClientIsWhatTheAccessorAnswers) {
    auto curl = std::make_shared<CurlHttpClient>();
    Services::bind<HttpClient>(curl);
    EXPECT_EQ(&Services::http(), curl.get());
    Services::shutdown();
}
