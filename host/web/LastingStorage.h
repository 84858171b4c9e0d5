#pragma once
// The page's home folder (the data folder and the gallery below it) kept in the browser's lasting
// storage (IndexedDB): read back before the app starts, written back after every save the app
// makes, and when the page is hidden, so a reload or a closed tab loses nothing that was saved.
#include <functional>

namespace host::web {

// Mounts the storage and reads it back, then calls ready (false: the browser gave no lasting
// storage; the run goes on in memory, with a log line). Asks the browser once to keep the storage.
void openLastingStorage(std::function<void(bool)> ready);
// Writes back what changed since the last write, once the write in progress (if any) is done.
void saveToLastingStorage();
// Has anything the app saved not reached lasting storage yet? (a save asked for, or one running)
bool lastingStorageBusy();

}  // namespace host::web
