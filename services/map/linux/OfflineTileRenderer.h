#pragma once
// Draws one offline map tile with Cairo: calm land, water from the sea and lake areas, country
// borders, and the gazetteer's places as labels sized by population that keep clear of each
// other. Labels near a tile's edge are decided from the same neighbourhood in both tiles, so a
// name cut by the edge goes on in the next tile. Safe to call from any thread.
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "services/map/WebMercator.h"
#include "services/map/linux/OfflineBasemap.h"
#include "services/places/linux/GazetteerIndex.h"

namespace services {

class OfflineTileRenderer {
public:
    static constexpr int TILE_PIXELS = 256;

    // Either part may be missing (not open): the tile then lacks that part.
    OfflineTileRenderer(std::shared_ptr<const OfflineBasemap> basemap, std::shared_ptr<const GazetteerIndex> places);

    // The tile as an RGBA texture (rows bottom-up, as the engine keeps them); nullptr when Cairo
    // cannot draw.
    std::shared_ptr<engine::Texture> render(const TileId& tile) const;

    // The fewest people a place needs to be labelled at a zoom.
    static uint32_t labelPopulation(int zoom);
    // The label's text size, pixels.
    static double labelSize(uint32_t population);

private:
    std::shared_ptr<const OfflineBasemap> _basemap;
    std::shared_ptr<const GazetteerIndex> _places;
};

}  // namespace services
