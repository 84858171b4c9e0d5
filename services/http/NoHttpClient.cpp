/*
 * Fails each request without touching a network; the failure is posted, so done runs after send
 * has returned, not inside it.
 */
#include "services/http/NoHttpClient.h"

#include "engine/core/MainThread.h"

namespace services {

void NoHttpClient::send(const HttpRequest&, Completion done) {
    if (!done) return;
    engine::MainThread::post([done = std::move(done)] {
        HttpResponse response;
        response.isNetworkError = true;
        response.error = "no HTTP client on this device";
        done(response);
    });
}

}  // namespace services
