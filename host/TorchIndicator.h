#pragma once
// A desktop has no torch, so the window shows where a phone's light would be on: a small lamp in
// the top-right corner of the window while the torch is on. It is drawn on the window only, after
// the frame was copied there, so screenshots and recordings stay what the app itself drew.
namespace host {

// Draws into the bound window framebuffer of the given size.
void drawTorchIndicator(int windowWidth, int windowHeight);

}  // namespace host
