/*
 * Keeps the configuration in one function-local static, built on first use; the getters return
 * references into it, so a reference held across a setter call shows the new value.
 */
#include "app/Deployment.h"

#include <utility>

Deployment::Values& Deployment::_values() {
    static Values values;
    return values;
}

const std::string& Deployment::album() { return _values().album; }
void Deployment::album(std::string pAlbum) { _values().album = std::move(pAlbum); }
const std::string& Deployment::privacyUrl() { return _values().privacyUrl; }
void Deployment::privacyUrl(std::string pUrl) { _values().privacyUrl = std::move(pUrl); }
const GeocodingAccess& Deployment::geocoding() { return _values().geocoding; }
void Deployment::geocoding(GeocodingAccess pAccess) { _values().geocoding = std::move(pAccess); }
