#pragma once
// The saved photo list read into records, at once or on a worker thread: a list of a hundred
// thousand photos is tens of megabytes of XML, which would otherwise hold up the start while the
// start scene, the splash and the HUD could be coming up. The worker hands its result to the main
// thread through engine::MainThread; whoever needs the records before that takes them at once,
// waiting for the worker, and the task the worker posted then finds nothing left to do.
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "photos/PhotoData.h"

namespace photos {

struct ReadPhotoList {
    // The records in stored order; nullopt when the text is no photo list.
    std::optional<PhotoList> list;
    // Why it is no list, and the text itself (kept only then: it is to be kept aside).
    std::string error;
    std::string text;
    // What a check of the records found, for the log (the main thread's).
    std::vector<std::string> problems;
};

// Looks the records over where they are read, mending what it can and noting what it finds.
// It runs on the reading thread: it may touch the records it is given and nothing else.
using CheckPhotoList = void (*)(PhotoList& list, std::vector<std::string>& problems);

// Reads text as a saved photo list, then checks it when it is one. Any thread; the reading
// itself never throws.
ReadPhotoList readPhotoList(std::string text, CheckPhotoList check = nullptr);

class PhotoListReading {
public:
    PhotoListReading() = default;
    // Waits for a read still under way: its worker posts to the main thread's queue, which must
    // still be there.
    ~PhotoListReading();
    PhotoListReading(const PhotoListReading&) = delete;
    PhotoListReading& operator=(const PhotoListReading&) = delete;

    // Main thread. Reads text (and checks it) on a worker; ready runs on the main thread once
    // the result is there, unless take() took it first. A read still pending is taken and
    // dropped first. Without a thread to be had, it reads at once and ready runs all the same.
    void start(std::string text, CheckPhotoList check, std::function<void()> ready);
    // Main thread. Whether a read was started and its result not taken yet.
    bool pending() const { return _pending; }
    // Main thread. The result of the pending read, waiting for it when it is not there yet.
    ReadPhotoList take();

private:
    // On the worker: reads _text into _result.
    void _read();
    // On the main thread: runs ready for that read, unless its result was taken already.
    void _deliver(unsigned generation);

    std::thread _worker;
    bool _pending = false;
    unsigned _generation = 0;  // main thread only: tells a stale ready task from the current one
    std::function<void()> _ready;
    CheckPhotoList _check = nullptr;
    std::string _text;      // handed to the worker at its start
    ReadPhotoList _result;  // written by the worker, read after joining it
};

}  // namespace photos
