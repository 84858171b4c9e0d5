#include "services/http/web/FetchHttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

// The browser's own names for where an XMLHttpRequest stands.
constexpr unsigned short HEADERS_RECEIVED = 2;
constexpr unsigned short DONE = 4;
constexpr size_t MAX_HEADERS = 100;

// Emscripten's fetch API closes a request without stopping the browser's: the request is stopped
// here first, so that nothing the browser does later writes into a closed request. Stopping fires
// only the browser's "abort" event, which the fetch API does not listen to.
// clang-format off
EM_JS(void, abortBrowserRequest, (unsigned id), {
    var request = Fetch.xhrs[id - 1];
    if (request) request.abort();
});
// clang-format on

std::string lowerCase(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isHttpAddress(const std::string& url) {
    const std::string start = lowerCase(std::string_view(url).substr(0, 8));
    return start.rfind("http://", 0) == 0 || start.rfind("https://", 0) == 0;
}

// A header name the browser takes (an HTTP token; anything else it throws on) and a value
// without line breaks.
bool isToken(const std::string& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}
bool isSafeValue(const std::string& value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::string forLog(const std::string& url) { return engine::quoteForLog(urlForLog(url), engine::LOG_QUOTE_PATH_BYTES); }

// The reply's headers as the browser gives them ("name: value" lines; names in lower case in
// every current browser, lowered again here). A cross-origin reply shows only the headers the
// server exposes to the page.
std::map<std::string, std::string> responseHeaders(emscripten_fetch_t* fetch) {
    std::map<std::string, std::string> headers;
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return headers;
    std::string text(length, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    size_t start = 0;
    while (start < text.size() && headers.size() < MAX_HEADERS) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        size_t value = colon + 1;
        while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
        headers[lowerCase(std::string_view(line).substr(0, colon))] = line.substr(value);
    }
    return headers;
}

HttpResponse networkError(std::string why) {
    HttpResponse r;
    r.isNetworkError = true;
    r.error = std::move(why);
    return r;
}

}  // namespace

struct FetchHttpClient::State : std::enable_shared_from_this<FetchHttpClient::State> {
    struct Transfer {
        State* owner = nullptr;
        std::uint64_t key = 0;
        HttpRequest request;
        Completion done;
        emscripten_fetch_t* fetch = nullptr;
        long connectTimer = 0;
        long totalTimer = 0;
        bool completed = false;
    };

    std::uint64_t nextKey = 1;
    // Every request the browser may still call back for, until its completion has run.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;

    void start(HttpRequest request, Completion done);
    void complete(Transfer& t, HttpResponse response);
    void abortWith(Transfer& t, std::string why);
    void release(std::uint64_t key);
    void cancelAll();

    static void stopTimers(Transfer& t) {
        if (t.connectTimer) emscripten_clear_timeout(t.connectTimer);
        if (t.totalTimer) emscripten_clear_timeout(t.totalTimer);
        t.connectTimer = t.totalTimer = 0;
    }
    // Stops the browser's request, if it runs, and marks it done so closing it reports nothing.
    static void stopBrowserRequest(Transfer& t) {
        if (!t.fetch || t.fetch->readyState == DONE) return;
        abortBrowserRequest(t.fetch->id);
        t.fetch->readyState = DONE;
    }

    static Transfer& of(emscripten_fetch_t* fetch) { return *static_cast<Transfer*>(fetch->userData); }
    static void completeWithReply(Transfer& t, emscripten_fetch_t* fetch);
    static void onSuccess(emscripten_fetch_t* fetch);
    static void onError(emscripten_fetch_t* fetch);
    static void onProgress(emscripten_fetch_t* fetch);
    static void onConnectTimer(void* transfer);
    static void onTotalTimer(void* transfer);
};

void FetchHttpClient::State::start(HttpRequest request, Completion done) {
    auto owned = std::make_unique<Transfer>();
    Transfer& t = *owned;
    t.owner = this;
    t.key = nextKey++;
    t.request = std::move(request);
    t.done = std::move(done);
    transfers.emplace(t.key, std::move(owned));

    if (!isHttpAddress(t.request.url)) return complete(t, networkError("only http and https addresses are fetched"));

    std::vector<std::string> headerText;
    for (const auto& [name, value] : t.request.headers) {
        if (!isToken(name) || !isSafeValue(value)) {
            engine::Log::error("HTTP GET " + forLog(t.request.url) +
                               ": a request header with a line break or no proper name is left out");
            continue;
        }
        headerText.push_back(name);
        headerText.push_back(value);
    }
    std::vector<const char*> headerList;
    for (const std::string& text : headerText) headerList.push_back(text.c_str());
    headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    // In memory only: never the fetch API's own IndexedDB store (the tile source keeps its cache).
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.userData = &t;
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.onprogress = onProgress;
    attr.requestHeaders = headerList.data();  // copied by the call
    // Both limits are kept by timers here rather than the browser's single time-out, so that a
    // server that never answers is told from one that answers too slowly.
    attr.timeoutMSecs = 0;
    t.connectTimer = emscripten_set_timeout(onConnectTimer, static_cast<double>(t.request.connectTimeout.count()), &t);
    t.totalTimer = emscripten_set_timeout(onTotalTimer, static_cast<double>(t.request.totalTimeout.count()), &t);
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, t.request.url.c_str());
    // A request the browser refuses at once has completed within the call already.
    if (!t.completed) t.fetch = fetch;
    else if (fetch) emscripten_fetch_close(fetch);
    if (!fetch && !t.completed) complete(t, networkError("the browser could not start the request"));
}

void FetchHttpClient::State::complete(Transfer& t, HttpResponse response) {
    if (t.completed) return;
    t.completed = true;
    stopTimers(t);
    if (response.isNetworkError) engine::Log::error("HTTP GET " + forLog(t.request.url) + " failed: " + response.error);
    else if (response.isHttpError())
        engine::Log::info("HTTP GET " + forLog(t.request.url) + " answered " + std::to_string(response.statusCode));
    // Handed to the next frame: the browser calls back between frames, or within the call that
    // sent the request when it refuses at once.
    engine::MainThread::post(
        [weak = weak_from_this(), key = t.key, done = std::move(t.done), response = std::move(response)] {
            if (auto state = weak.lock()) state->release(key);
            if (done) done(response);
        });
}

void FetchHttpClient::State::abortWith(Transfer& t, std::string why) {
    if (t.completed) return;
    stopBrowserRequest(t);
    complete(t, networkError(std::move(why)));
}

void FetchHttpClient::State::release(std::uint64_t key) {
    const auto found = transfers.find(key);
    if (found == transfers.end()) return;
    Transfer& t = *found->second;
    stopTimers(t);
    stopBrowserRequest(t);
    if (t.fetch) emscripten_fetch_close(t.fetch);
    transfers.erase(found);
}

void FetchHttpClient::State::cancelAll() {
    for (auto& [key, t] : transfers) {
        stopTimers(*t);
        stopBrowserRequest(*t);
        if (t->fetch) emscripten_fetch_close(t->fetch);
        t->fetch = nullptr;
        if (!t->completed && t->done)
            engine::MainThread::post([done = std::move(t->done)] { done(networkError("cancelled")); });
        t->completed = true;
    }
    transfers.clear();
}

// A whole reply, whatever its status: its text, unless it is over the bound.
void FetchHttpClient::State::completeWithReply(Transfer& t, emscripten_fetch_t* fetch) {
    if (fetch->numBytes > t.request.maxResponseBytes)
        return t.owner->complete(
            t, networkError("reply larger than " + std::to_string(t.request.maxResponseBytes) + " bytes"));
    HttpResponse r;
    r.statusCode = fetch->status;
    if (fetch->data) r.text.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    r.headers = responseHeaders(fetch);
    t.owner->complete(t, std::move(r));
}

void FetchHttpClient::State::onSuccess(emscripten_fetch_t* fetch) {
    Transfer& t = of(fetch);
    if (!t.completed) completeWithReply(t, fetch);
}

// The fetch API reports every status outside 200-299 here, beside the failures where no reply
// came (status 0).
void FetchHttpClient::State::onError(emscripten_fetch_t* fetch) {
    Transfer& t = of(fetch);
    if (t.completed) return;
    if (fetch->status == 0 || fetch->status == static_cast<unsigned short>(-1))
        // The browser tells a page no more than that: no address, a refused connection, a
        // certificate that does not verify and a server that does not allow this page all look the same.
        return t.owner->complete(t, networkError("no reply the page may read (the server cannot be reached, or it does "
                                                 "not allow this page's requests: no CORS headers)"));
    completeWithReply(t, fetch);
}

// Bytes so far (and the announced length, 0 when none) against the bound: a longer reply is
// stopped as it arrives rather than read whole into memory.
void FetchHttpClient::State::onProgress(emscripten_fetch_t* fetch) {
    Transfer& t = of(fetch);
    if (t.completed) return;
    const std::uint64_t seen = std::max(fetch->dataOffset + fetch->numBytes, fetch->totalBytes);
    if (seen > t.request.maxResponseBytes)
        t.owner->abortWith(t, "reply larger than " + std::to_string(t.request.maxResponseBytes) + " bytes");
}

void FetchHttpClient::State::onConnectTimer(void* transfer) {
    Transfer& t = *static_cast<Transfer*>(transfer);
    t.connectTimer = 0;
    if (t.completed || (t.fetch && t.fetch->readyState >= HEADERS_RECEIVED)) return;
    t.owner->abortWith(t, "no answer within " + std::to_string(t.request.connectTimeout.count()) + " ms");
}

void FetchHttpClient::State::onTotalTimer(void* transfer) {
    Transfer& t = *static_cast<Transfer*>(transfer);
    t.totalTimer = 0;
    t.owner->abortWith(t, "timed out after " + std::to_string(t.request.totalTimeout.count()) + " ms");
}

FetchHttpClient::FetchHttpClient() : _state(std::make_shared<State>()) {}

FetchHttpClient::~FetchHttpClient() { _state->cancelAll(); }

void FetchHttpClient::send(const HttpRequest& request, Completion done) {
    if (engine::MainThread::isMainThread()) return _state->start(request, std::move(done));
    // The browser calls a request back on the thread that started it, and a worker thread that
    // waits on a lock never hears: requests start on the main thread.
    engine::MainThread::post([weak = std::weak_ptr<State>(_state), request, done = std::move(done)]() mutable {
        if (auto state = weak.lock()) return state->start(std::move(request), std::move(done));
        if (done) done(networkError("cancelled"));
    });
}

}  // namespace services
