#pragma once
// The scene a run starts in: the app's start scene unless --scene names another build index.
namespace host {

void loadStartScene();

}  // namespace host
