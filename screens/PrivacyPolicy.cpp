/*
 * Joins the configured site, stripped of trailing slashes, to the fixed path so that exactly one
 * slash separates them, and hands the result to the browser service.
 */
#include "screens/PrivacyPolicy.h"

#include "app/Deployment.h"
#include "services/Services.h"
#include "services/device/Browser.h"

std::string PrivacyPolicy::address() {
    std::string site = Deployment::privacyUrl();
    // "https://example.com/" names the same site as "https://example.com".
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + PATH;
}

bool PrivacyPolicy::open() { return services::Services::browser().openUrl(address()); }
