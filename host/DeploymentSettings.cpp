/*
 * Copies the album, privacy address and geocoding pair from Settings into Deployment, so Settings
 * must be filled before the call.
 */
#include "host/DeploymentSettings.h"

#include "app/Deployment.h"
#include "engine/core/Settings.h"

namespace host {

void fillDeployment() {
    using engine::Settings;
    Deployment::album(Settings::get("album"));
    Deployment::privacyUrl(Settings::get("privacy-url"));
    Deployment::geocoding({Settings::get("geocoding-endpoint"), Settings::get("geocoding-token")});
}

}  // namespace host
