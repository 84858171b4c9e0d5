#pragma once
// The sound libraries under the app (ALSA, and OpenAL Soft over it) print what they probe and do
// not find to stderr: a machine without a sound card gets a screenful of lines the user can do
// nothing about, while the app says once, in its own log, that it mixes without an output.
// Their lines go to the log file (--log-file) only; without one they are dropped.
namespace host {

// Before the first audio device is opened.
void quietAudioLibraries();

}  // namespace host
