#pragma once
// No tile source configured: every tile is answered with no image, so the map shows its grid.
#include "engine/core/MainThread.h"
#include "services/map/StreetMapService.h"

namespace services {

class NoTileSource : public StreetMapService {
public:
    void requestTile(const TileId&, TileAnswer answered) override {
        engine::MainThread::post([answered = std::move(answered)] { answered(nullptr); });
    }
    int minZoom() const override { return 0; }
    int maxZoom() const override { return -1; }
};

}  // namespace services
