/*
 * Answers tile requests from an in-memory map and records the calls, either posting the answer or
 * holding it until release() or a cancel.
 */
#include "services/map/fake/FakeStreetMapService.h"

#include "engine/core/MainThread.h"

namespace services {

std::shared_ptr<engine::Texture> FakeStreetMapService::find(const TileId& tile) const {
    auto it = tiles.find(tile);
    return it == tiles.end() ? nullptr : it->second;
}

void FakeStreetMapService::requestTile(const TileId& tile, TileAnswer answered) {
    requests.push_back(tile);
    if (hold) {
        _held.emplace_back(tile, std::move(answered));
        return;
    }
    // The image is looked up now, whereas a held request is looked up at release().
    engine::MainThread::post([answered = std::move(answered), image = find(tile)] { answered(image); });
}

void FakeStreetMapService::cancelTile(const TileId& tile) {
    cancelled.push_back(tile);
    for (auto it = _held.begin(); it != _held.end(); ++it) {
        if (it->first != tile) continue;
        engine::MainThread::post([answered = std::move(it->second)] { answered(nullptr); });
        _held.erase(it);
        return;
    }
}

void FakeStreetMapService::release() {
    // Taken out first, because an answer may make new requests that append to _held during the
    // loop.
    auto held = std::move(_held);
    _held.clear();
    for (auto& [tile, answered] : held) answered(find(tile));
}

}  // namespace services
