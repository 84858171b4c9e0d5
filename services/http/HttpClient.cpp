/*
 * Holds what the HTTP clients share: a get that wraps send in a future, a header lookup that
 * ignores case, and the trimming of addresses for the log.
 */
#include "services/http/HttpClient.h"

#include <cctype>

#include "services/Services.h"
#include "services/http/NoHttpClient.h"

namespace services {

engine::Future<HttpResponse> HttpClient::get(const HttpRequest& request) {
    engine::Promise<HttpResponse> promise;
    send(request, [promise](const HttpResponse& response) mutable { promise.set(response); });
    return promise.future();
}

std::string HttpResponse::header(const std::string& name) const {
    std::string key;
    for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = headers.find(key);
    return found == headers.end() ? std::string() : found->second;
}

std::string urlForLog(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = out.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = out.find('/', hostStart);
    // The search ends at the first slash after the host, so an @ in the path stays: u:p@h/a@b?x=1
    // is cut to u:p@h/a@b, then to h/a@b.
    const size_t at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    return out;
}

HttpClient& Services::http() { return boundOrNeutral<HttpClient, NoHttpClient>("HTTP client; every request fails", 0); }

}  // namespace services
