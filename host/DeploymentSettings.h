#pragma once
// The deployment the product reads (app/Deployment.h), filled from the checked settings: the
// flags, their defaults and a scenario's settings, with the token already read from its file.
namespace host {

void fillDeployment();

}  // namespace host
