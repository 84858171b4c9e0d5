/*
 * Moves requests from their callers to one worker thread and the replies back to the main thread.
 * send puts a request into _queue and wakes run, which makes a Transfer of it and drives the
 * running ones together while collect and collectHeader fill them. finish turns an ended Transfer
 * into a response and deliver posts it. _mutex guards _queue and _stopping; transfers and their
 * easy handles belong to the worker alone and need no lock. Once _stopping is set, whatever has
 * not finished is answered as cancelled.
 */
#include "services/http/linux/CurlHttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

constexpr long MAX_REDIRECTS = 5;
constexpr int IDLE_WAIT_MS = 1000;

void globalInit() {
    // A local static is initialised once even when threads race, so later clients reuse the first
    // result and do not initialise libcurl again.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done) engine::Log::error("libcurl could not be initialised");
}

// curl keeps raw pointers to this object and its errorText, so it must stay at one address until
// its easy handle is cleaned up. That is why it cannot be copied and is held by unique_ptr.
struct Transfer {
    HttpRequest request;
    HttpClient::Completion done;
    CURL* easy = nullptr;
    std::string body;
    std::map<std::string, std::string> headers;
    curl_slist* requestHeaders = nullptr;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (requestHeaders) curl_slist_free_all(requestHeaders);
    }
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so body never exceeds the cap. With a cap of 10 and 8 bytes held,
    // 2 more are accepted and 3 more abort. tooLarge tells finish why, as curl itself reports just
    // a write error.
    if (t->body.size() + n > t->request.maxResponseBytes) {
        t->tooLarge = true;
        return 0;  // anything but n aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// One header line of the reply; a new status line (after a redirect or a 100 Continue) starts
// the headers afresh, so those of the final reply are kept.
size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return n;
    std::string name;
    for (char c : line.substr(0, colon)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    // Once 100 names are stored, further lines are ignored, repeats of a stored name included; the
    // transfer itself goes on.
    if (t->headers.size() < 100) t->headers[name] = line.substr(start);
    return n;
}

bool headerIsSafe(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

CURL* makeEasy(Transfer& t) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, t.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.request.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.request.totalTimeout.count()));
    // Stops early when the server announces a length over the cap; collect catches replies with no
    // announced length or that grow when decompressed.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxResponseBytes));
    // Keeps curl from using signals for its time-outs, which would be unsafe with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // compressed replies are counted decoded
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Ormaline/1.0");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    for (const auto& [name, value] : t.request.headers) {
        // A line break would start another header, and a colon in the name would move the split
        // between name and value. Just that header is skipped; the request still goes out.
        if (name.empty() || !headerIsSafe(name) || !headerIsSafe(value) || name.find(':') != std::string::npos) {
            engine::Log::error("HTTP GET " + urlForLog(t.request.url) +
                               ": a request header with a line break or no name is left out");
            continue;
        }
        t.requestHeaders = curl_slist_append(t.requestHeaders, (name + ": " + value).c_str());
    }
    // curl keeps the pointer and does not copy the list, so the Transfer frees it in its
    // destructor, after the easy handle is gone.
    if (t.requestHeaders) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.requestHeaders);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    return easy;
}

// Must run before the easy handle is cleaned up, as it reads the status from it. A 404 with a
// complete body is CURLE_OK here and keeps its text and headers. A time-out halfway through a 200
// reply gives isNetworkError with statusCode 200 and no text.
HttpResponse finish(Transfer& t, CURLcode code) {
    HttpResponse r;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.statusCode = status;
    if (code == CURLE_OK) {
        r.text = std::move(t.body);
        r.headers = std::move(t.headers);
        if (r.isHttpError())
            engine::Log::info("HTTP GET " +
                              engine::quoteForLog(urlForLog(t.request.url), engine::LOG_QUOTE_PATH_BYTES) +
                              " answered " + std::to_string(status));
        return r;
    }
    r.isNetworkError = true;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        r.error = "reply larger than " + std::to_string(t.request.maxResponseBytes) + " bytes";
    else r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
    engine::Log::error("HTTP GET " + engine::quoteForLog(urlForLog(t.request.url), engine::LOG_QUOTE_PATH_BYTES) +
                       " failed: " + r.error);
    return r;
}

void deliver(HttpClient::Completion done, HttpResponse response) {
    if (!done) return;
    engine::MainThread::post([done = std::move(done), response = std::move(response)] { done(response); });
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    globalInit();
    // Set before the thread starts, because run reads _multi without the lock.
    _multi = curl_multi_init();
    _worker = std::thread([this] { run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    // Ends the worker's poll at once; otherwise the join could wait up to IDLE_WAIT_MS. The multi
    // handle is cleaned up only after the join, when nothing uses it any more.
    if (_multi) curl_multi_wakeup(static_cast<CURLM*>(_multi));
    _worker.join();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void CurlHttpClient::send(const HttpRequest& request, Completion done) {
    {
        std::lock_guard lock(_mutex);
        if (!_stopping && _multi) {
            _queue.push_back({request, std::move(done)});
            // A moved-from std::function has no specified state, so it is emptied by hand: a done
            // still set below means the request was not queued.
            done = nullptr;
        }
    }
    if (done) {
        HttpResponse refused;
        refused.isNetworkError = true;
        refused.error = "the HTTP client is not running";
        engine::Log::error("HTTP GET " + engine::quoteForLog(urlForLog(request.url), engine::LOG_QUOTE_PATH_BYTES) +
                           " failed: " + refused.error);
        deliver(std::move(done), std::move(refused));
        return;
    }
    // A wake-up sent while the worker is not polling is remembered and makes its next poll return
    // at once, so a request queued just after the swap does not wait.
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void CurlHttpClient::run() {
    auto* multi = static_cast<CURLM*>(_multi);
    if (!multi) return;
    std::vector<std::unique_ptr<Transfer>> running;
    for (;;) {
        std::deque<Pending> incoming;
        {
            std::lock_guard lock(_mutex);
            if (_stopping) break;
            // Takes the whole queue in one step, so the lock is not held while transfers are set
            // up and callers of send are not kept waiting.
            incoming.swap(_queue);
        }
        for (Pending& p : incoming) {
            auto t = std::make_unique<Transfer>();
            t->request = std::move(p.request);
            t->done = std::move(p.done);
            t->easy = makeEasy(*t);
            if (!t->easy || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                HttpResponse r;
                r.isNetworkError = true;
                r.error = "cannot start the transfer";
                engine::Log::error("HTTP GET " +
                                   engine::quoteForLog(urlForLog(t->request.url), engine::LOG_QUOTE_PATH_BYTES) +
                                   " failed: " + r.error);
                // The multi handle did not take this easy handle, so it is cleaned up here; the
                // Transfer itself goes at the end of this pass.
                if (t->easy) curl_easy_cleanup(t->easy);
                deliver(std::move(t->done), std::move(r));
                continue;
            }
            running.push_back(std::move(t));
        }

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            // Copied now, because msg is no longer valid once its handle is removed from the multi
            // handle.
            const CURLcode code = msg->data.result;
            HttpResponse response = finish(*t, code);
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            deliver(std::move(t->done), std::move(response));
            // Comes last: it destroys the Transfer that t points to, which the steps above still
            // use.
            std::erase_if(running, [t](const std::unique_ptr<Transfer>& r) { return r.get() == t; });
        }
        // Sleeps until a socket is ready, a curl time-out is due, a wake-up comes or IDLE_WAIT_MS
        // has passed.
        curl_multi_poll(multi, nullptr, 0, IDLE_WAIT_MS, nullptr);
    }
    HttpResponse cancelled;
    cancelled.isNetworkError = true;
    cancelled.error = "cancelled";
    for (auto& t : running) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        deliver(std::move(t->done), cancelled);
    }
    std::lock_guard lock(_mutex);
    // Requests queued after the last swap never became transfers. No more can join them, since
    // send checks _stopping under this same lock.
    for (Pending& p : _queue) deliver(std::move(p.done), cancelled);
    _queue.clear();
}

}  // namespace services
