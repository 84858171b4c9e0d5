#pragma once
// The one place the Linux hosts bind the device services: each service gets its Linux backend,
// configured from the settings (the flags, checked at start-up). Both hosts call it before the
// first frame. window: the run has a window, so the microphone defaults to the system's devices
// and a gallery pick asks the user (without one, picks are answered by --pick or cancelled).
namespace host {

void bindLinuxServices(bool window);

}  // namespace host
