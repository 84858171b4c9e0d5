#pragma once
// Where street-map tiles come from. A request is answered once, on the main thread at a later
// frame, with the tile's image, or with nullptr when the source has no image for it (the map
// then draws its neutral grid there).
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "services/map/WebMercator.h"

namespace services {

class StreetMapService {
public:
    using TileAnswer = std::function<void(std::shared_ptr<engine::Texture> image)>;
    virtual ~StreetMapService() = default;

    virtual void requestTile(const TileId& tile, TileAnswer answered) = 0;
    // The zooms the source has images for; deeper zooms are drawn from the deepest one.
    virtual int minZoom() const = 0;
    virtual int maxZoom() const = 0;
    // The credit the source's licence asks for, drawn small in a bottom corner of the map; empty
    // when the source asks for none.
    virtual std::string attribution() const { return {}; }
};

}  // namespace services
