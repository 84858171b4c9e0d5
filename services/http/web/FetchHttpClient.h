#pragma once
// HTTP through the browser (Emscripten's fetch API, an XMLHttpRequest per request). Requests start
// on the page's main thread, whichever thread sends them, and never block it: the browser calls
// back from its event loop and each completion is handed to the next frame. The browser follows
// redirects and decodes compressed replies itself; the page being cross-origin isolated, a server
// on another origin answers only if it allows the page (CORS headers), and a refusal reads as a
// failed request like any unreachable server. Time limits and the size bound are kept here: a
// request that overruns is aborted in the browser and reported failed. Such a server shows the
// page only the headers it exposes (Access-Control-Expose-Headers): without ETag or Cache-Control
// there, a reply reads as if it had none. The browser names itself (User-Agent), not the app.
#include <memory>

#include "services/http/HttpClient.h"

namespace services {

class FetchHttpClient : public HttpClient {
public:
    FetchHttpClient();
    // Requests still running are aborted; their completions report a cancelled request.
    ~FetchHttpClient() override;

    void send(const HttpRequest& request, Completion done) override;

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace services
