#pragma once
// The privacy-policy page: the deployment's site (Deployment::privacyUrl()) with the path
// "/privacy-policy", opened in the system browser.
#include <string>

class PrivacyPolicy {
public:
    PrivacyPolicy() = delete;

    static constexpr const char* PATH = "/privacy-policy";

    static std::string address();
    // False (the browser logs why) when the configured address is no web address.
    static bool open();
};
