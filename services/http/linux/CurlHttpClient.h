#pragma once
// HTTP through libcurl. One worker thread runs every transfer at once on a curl multi handle and
// posts each completion to the main thread. Certificates and host names are verified, only http
// and https are spoken (redirects included), and replies are capped in size as they arrive.
#include <deque>
#include <mutex>
#include <thread>

#include "services/http/HttpClient.h"

namespace services {

class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    // Transfers still running are abandoned; their completions report a cancelled request.
    ~CurlHttpClient() override;

    void send(const HttpRequest& request, Completion done) override;

private:
    struct Pending {
        HttpRequest request;
        Completion done;
    };
    void run();

    std::mutex _mutex;
    std::deque<Pending> _queue;
    bool _stopping = false;
    void* _multi = nullptr;  // CURLM*, owned by the worker once it runs
    std::thread _worker;
};

}  // namespace services
