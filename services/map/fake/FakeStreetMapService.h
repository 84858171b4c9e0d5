#pragma once
// Tiles that tests put in, answered at the next drain of the main-thread queue (or held until
// release()); every request is recorded. A held request that is called off is answered at
// once with no image.
#include <map>
#include <string>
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
    std::vector<TileId> cancelled;  // every cancelTile, in order
    std::string credit;             // what attribution() answers

    void cancelTile(const TileId& tile) override;
    std::string attribution() const override { return credit; }

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return lowestZoom; }
    int maxZoom() const override { return highestZoom; }

private:
    std::shared_ptr<engine::Texture> find(const TileId& tile) const;
    std::vector<std::pair<TileId, TileAnswer>> _held;
};

}  // namespace services
