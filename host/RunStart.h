#pragma once
// The moment a run may start writing. Some of the command line can only be checked once a host has
// a GPU context (the largest screen it can draw), so until the host says every flag has been
// accepted nothing goes to disk: no data folder, no preference store, no log file, no scenario
// output folder. The log's lines until then are held and go into the log file when it opens.
#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace host {

// Called once the console log is up, before a host starts.
void holdLogLines();
// The host has checked the last flag: opens --log-file (with the lines held so far), makes the
// data folder and a scenario's --out folder. False, with the reason on stderr, when one cannot be
// had; the run then ends with exit status 2. Later calls answer as the first did.
bool acceptRun();
// The sink of --log-file once the run is accepted; null without one.
const std::shared_ptr<engine::LogSink>& logFileSink();
// acceptRun() has let this run write: a refused run saves nothing when it ends.
bool runAccepted();

}  // namespace host
