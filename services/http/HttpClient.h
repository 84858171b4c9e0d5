#pragma once
// HTTP GET in the background. Every request completes exactly once, on the main thread, at a
// later frame than the one that sent it. Replies are text (the body's bytes as received).
//
//   HttpResponse r = co_await Services::http().get(url);      // in a frame routine
//   Services::http().send({url}, [](const HttpResponse& r) { ... });
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FrameRoutine.h"

namespace services {

struct HttpRequest {
    std::string url;  // http or https only; may carry secrets in its query, which are never logged
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    // A longer reply is an error, never a partial text: what comes in is bounded.
    size_t maxResponseBytes = size_t{4} * 1024 * 1024;
    // Extra request headers (name, value), e.g. {"If-None-Match", etag}. Names and values are
    // the caller's own, never outside text: a line break in either is refused.
    std::vector<std::pair<std::string, std::string>> headers{};
};

struct HttpResponse {
    // True when no complete answer arrived: no connection, a certificate that does not verify,
    // a time-out, a dropped connection or a reply over the size cap. The text is empty then.
    bool isNetworkError = false;
    long statusCode = 0;  // the server's status (the last one after redirects); 0 when none came
    std::string text;
    std::string error;  // why, when isNetworkError
    // The final reply's headers, names in lower case; a repeated header keeps its last value.
    std::map<std::string, std::string> headers{};

    bool isHttpError() const { return statusCode >= 400; }
    // A header's value, "" when absent; the name in any case.
    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    virtual ~HttpClient() = default;

    virtual void send(const HttpRequest& request, Completion done) = 0;

    engine::Future<HttpResponse> get(const HttpRequest& request);
    engine::Future<HttpResponse> get(const std::string& url) { return get(HttpRequest{url}); }
};

// The address as it may be logged: scheme, host, port and path; no user name or password, no
// query (access tokens travel there) and no fragment.
std::string urlForLog(const std::string& url);

}  // namespace services
