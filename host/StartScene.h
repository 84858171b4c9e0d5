#pragma once
// The scene a run starts in: build index 0 unless --scene names another.
namespace host {

void loadStartScene();

}  // namespace host
