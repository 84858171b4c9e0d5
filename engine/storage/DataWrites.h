#pragma once
// Word that saved data reached the data folder: a whole file written durably, or the preference
// store committed. A host whose files live in memory until it copies them to lasting storage (the
// browser's) listens, so what the app saved is never only in memory; elsewhere nobody listens.
// The listener may be called from any thread (photo files are written on workers) and must only
// take note, not do the copying there.
#include <functional>

namespace engine::DataWrites {

void listen(std::function<void()> listener);  // one listener; an empty function removes it
void notify();

}  // namespace engine::DataWrites
