#pragma once
// Tiles that tests put in, answered at the next drain of the main-thread queue (or held until
// release()); every request is recorded.
#include <map>
#include <vector>

#include "services/map/StreetMapService.h"

namespace services {

class FakeStreetMapService : public StreetMapService {
public:
    std::map<TileId, std::shared_ptr<engine::Texture>> tiles;
    int lowestZoom = 0, highestZoom = 19;
    bool hold = false;
    void release();

    std::vector<TileId> requests;

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return lowestZoom; }
    int maxZoom() const override { return highestZoom; }

private:
    std::shared_ptr<engine::Texture> find(const TileId& tile) const;
    std::vector<std::pair<TileId, TileAnswer>> _held;
};

}  // namespace services
