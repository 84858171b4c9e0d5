#pragma once
// A tile source whose data comes later (the browser downloads the offline basemap when the map
// first asks for a tile). Until then requests are held, and the map shows its grid and a note
// (the attribution line) of how far it got; once the data is there they go to the real source,
// and when it never comes they are answered with no image and the source has no zooms, as one
// without data. Every request is still answered exactly once, on the main thread, at a later frame.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"

namespace services {

class DeferredTileSource : public StreetMapService {
public:
    // start: called once, at the first request; maxZoom: the zooms the source will have.
    DeferredTileSource(std::function<void()> start, int maxZoom);

    // The data's source arrived: the held requests go to it, and every later one.
    void ready(std::shared_ptr<StreetMapService> source);
    // No data this time: the held requests are answered with no image.
    void failed();
    // Shown where the source's credit goes while the data is on its way.
    void note(std::string text) { _note = std::move(text); }

    void requestTile(const TileId& tile, TileAnswer answered) override;
    void cancelTile(const TileId& tile) override;
    int minZoom() const override { return _source ? _source->minZoom() : 0; }
    int maxZoom() const override { return _source ? _source->maxZoom() : _failed ? -1 : _maxZoom; }
    std::string attribution() const override;

private:
    std::function<void()> _start;
    int _maxZoom;
    bool _failed = false;
    std::string _note;
    std::shared_ptr<StreetMapService> _source;
    std::multimap<TileId, TileAnswer> _held;
};

}  // namespace services
