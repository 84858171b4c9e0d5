/*
 * Stands in for a tile source that is not there yet. The first requestTile() triggers the start
 * callback, and requests are held until ready() forwards them or failed() answers them with null.
 * A source, once set, takes precedence over an earlier failure.
 */
#include "services/map/DeferredTileSource.h"

#include <utility>

#include "engine/core/MainThread.h"

namespace services {
namespace {

// Posted rather than called, so a caller is never answered from inside its own request or cancel.
void answerLater(StreetMapService::TileAnswer answered) {
    engine::MainThread::post([answered = std::move(answered)] { answered(nullptr); });
}

}  // namespace

DeferredTileSource::DeferredTileSource(std::function<void()> start, int maxZoom)
    : _start(std::move(start)), _maxZoom(maxZoom) {}

void DeferredTileSource::ready(std::shared_ptr<StreetMapService> source) {
    if (!source) return failed();
    _source = std::move(source);
    _note.clear();
    // Emptied before the loop, so a callback that requests or cancels tiles cannot disturb the
    // iteration.
    auto held = std::exchange(_held, {});
    for (auto& [tile, answered] : held) _source->requestTile(tile, std::move(answered));
}

void DeferredTileSource::failed() {
    _failed = true;
    _note.clear();
    auto held = std::exchange(_held, {});
    for (auto& [tile, answered] : held) answerLater(std::move(answered));
}

void DeferredTileSource::requestTile(const TileId& tile, TileAnswer answered) {
    if (_source) return _source->requestTile(tile, std::move(answered));
    if (_failed) return answerLater(std::move(answered));
    // One tile may be held several times, each with its own answer.
    _held.emplace(tile, std::move(answered));
    // Started after the request is held: a start that settles at once still answers it.
    if (auto start = std::exchange(_start, nullptr)) start();
}

void DeferredTileSource::cancelTile(const TileId& tile) {
    if (_source) return _source->cancelTile(tile);
    const auto [from, to] = _held.equal_range(tile);
    // A cancelled request still gets its one answer, a null image.
    for (auto it = from; it != to; ++it) answerLater(std::move(it->second));
    _held.erase(from, to);
}

std::string DeferredTileSource::attribution() const {
    if (_source) return _source->attribution();
    return _note;
}

}  // namespace services
