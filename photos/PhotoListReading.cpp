#include "photos/PhotoListReading.h"

#include <exception>
#include <utility>

#include "engine/core/MainThread.h"
#include "engine/core/WorkerThreads.h"
#include "photos/PhotoListInPieces.h"
#include "photos/XmlObjectSerializer.h"

namespace photos {

ReadPhotoList readPhotoList(std::string text, CheckPhotoList check) {
    ReadPhotoList read;
    read.list = readPhotoListInPieces(text, engine::workerThreadsBesideTheFrames());
    if (!read.list) read.list = xmlDeserialize<PhotoList>(text, &read.error);
    // A list read is all that is wanted of the text; text that is no list is the user's photos
    // still, and goes along to be kept aside.
    if (!read.list) read.text = std::move(text);
    else if (check) check(*read.list, read.problems);
    return read;
}

PhotoListReading::~PhotoListReading() {
    if (_worker.joinable()) _worker.join();
}

void PhotoListReading::start(std::string text, CheckPhotoList check, std::function<void()> ready) {
    if (_pending) (void)take();
    _pending = true;
    _ready = std::move(ready);
    _check = check;
    _text = std::move(text);
    const unsigned generation = ++_generation;
    try {
        _worker = std::thread([this, generation] {
            _read();
            engine::MainThread::post([this, generation] { _deliver(generation); });
        });
    } catch (const std::exception&) {
        // No thread to be had: read here, and hand the result over as the worker would have.
        _read();
        engine::MainThread::post([this, generation] { _deliver(generation); });
    }
}

void PhotoListReading::_read() {
    try {
        _result = readPhotoList(std::move(_text), _check);
    } catch (const std::exception& e) {
        // Out of memory on the way: no list, and the stored text is kept aside as for any list
        // that does not read.
        _result = ReadPhotoList{};
        _result.error = std::string("reading failed: ") + e.what();
    }
    // The text's megabytes and the parser's nodes were let go above, on this thread.
    std::string().swap(_text);
}

void PhotoListReading::_deliver(unsigned generation) {
    if (!_pending || generation != _generation) return;
    // take() lets go of _ready: the call runs on a copy.
    const std::function<void()> ready = _ready;
    ready();
}

ReadPhotoList PhotoListReading::take() {
    if (_worker.joinable()) _worker.join();
    _pending = false;
    _ready = nullptr;
    return std::exchange(_result, ReadPhotoList{});
}

}  // namespace photos
