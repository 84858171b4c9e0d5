#pragma once
// The web host's backends, bound in one place: the browser's own services where it has them, the
// neutral or scripted ones where the phone's sensors will come later.
namespace host {

void bindWebServices();

}  // namespace host
