#pragma once
// A device without a network stack: every request completes, on the main thread at the next
// drain, as a network error that says so.
#include "services/http/HttpClient.h"

namespace services {

class NoHttpClient : public HttpClient {
public:
    void send(const HttpRequest& request, Completion done) override;
};

}  // namespace services
