#pragma once
// An HTTP client that tests script: answers by URL, completed at the next drain of the
// main-thread queue (a later frame) unless the test holds them back to release them itself.
#include <map>
#include <string>
#include <vector>

#include "services/http/HttpClient.h"

namespace services {

class FakeHttpClient : public HttpClient {
public:
    // The answer for a URL: an exact match first, else the longest scripted prefix of it.
    // A URL with no answer gets a network error.
    void respond(const std::string& urlOrPrefix, HttpResponse response);
    void respondText(const std::string& urlOrPrefix, std::string text, long statusCode = 200);

    // While held, requests wait until release() completes them, in the order they were sent.
    bool hold = false;
    void release();
    size_t pendingCount() const { return _held.size(); }

    // Every URL requested, in order, and the requests themselves (with their headers).
    std::vector<std::string> requests;
    std::vector<HttpRequest> sent;

    void send(const HttpRequest& request, Completion done) override;

private:
    HttpResponse answerFor(const std::string& url) const;
    struct Held {
        std::string url;
        Completion done;
    };
    std::map<std::string, HttpResponse> _answers;
    std::vector<Held> _held;
};

}  // namespace services
