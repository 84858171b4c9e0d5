#include "screens/PrivacyPolicy.h"

#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/device/Browser.h"

std::string PrivacyPolicy::address() {
    std::string site = engine::Settings::get("privacy-url", DEFAULT_SITE);
    if (site.empty()) site = DEFAULT_SITE;
    // "https://example.com/" names the same site as "https://example.com".
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + PATH;
}

bool PrivacyPolicy::open() { return services::Services::browser().openUrl(address()); }
