/*
 * Answers requests from a scripted table. An answer is looked up when the request is sent, or at
 * release if it was held, so a script changed in between still counts for held requests.
 */
#include "services/http/fake/FakeHttpClient.h"

#include "engine/core/MainThread.h"

namespace services {

void FakeHttpClient::respond(const std::string& urlOrPrefix, HttpResponse response) {
    _answers[urlOrPrefix] = std::move(response);
}

void FakeHttpClient::respondText(const std::string& urlOrPrefix, std::string text, long statusCode) {
    HttpResponse r;
    r.statusCode = statusCode;
    r.text = std::move(text);
    respond(urlOrPrefix, std::move(r));
}

HttpResponse FakeHttpClient::answerFor(const std::string& url) const {
    if (auto exact = _answers.find(url); exact != _answers.end()) return exact->second;
    const HttpResponse* best = nullptr;
    size_t bestLength = 0;
    // The whole table is scanned and the longest match wins: with a/ and a/b scripted, a/bc takes
    // a/b (3 characters over 2).
    for (const auto& [prefix, response] : _answers)
        if (url.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = &response;
            bestLength = prefix.size();
        }
    if (best) return *best;
    HttpResponse none;
    none.isNetworkError = true;
    none.error = "no scripted answer";
    return none;
}

void FakeHttpClient::send(const HttpRequest& request, Completion done) {
    requests.push_back(request.url);
    sent.push_back(request);
    if (hold) {
        _held.push_back({request.url, std::move(done)});
        return;
    }
    HttpResponse answer = answerFor(request.url);
    engine::MainThread::post([done = std::move(done), answer = std::move(answer)] {
        if (done) done(answer);
    });
}

void FakeHttpClient::release() {
    // The list is moved out first: a completion that sends another held request adds to the new
    // list, not to the one being walked.
    auto held = std::move(_held);
    _held.clear();
    for (Held& h : held)
        if (h.done) h.done(answerFor(h.url));
}

}  // namespace services
