#pragma once
// One photo's pin on the street map: a square thumbnail cut from the middle of the photo and a
// star badge while the photo is starred. Built from "Prefabs/MapElement" (children "photo", a
// quad showing the thumbnail, and "icon/map_star"). The world places it from latitude/longitude.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/TextureAtlas.h"

namespace engine {
class MeshRenderer;
class SceneObject;
class Texture;
}  // namespace engine

class PhotoData;

class MapElement : public engine::Component {
public:
    std::string uid;
    float latitude = 0;
    float longitude = 0;

    // Fills the pin. tex must hold its pixels on the CPU (saved photos and imports do). The
    // photo's record, when given, is kept, so the star needs no search of the library.
    void setPhoto(const std::shared_ptr<engine::Texture>& tex, float lat, float log, const std::string& puid,
                  const std::shared_ptr<PhotoData>& record = nullptr);
    // setPhoto in two steps, for a picture that arrives later: the place and the record first,
    // then the picture (which must hold its pixels on the CPU) when it is in.
    void setPlace(float lat, float log, const std::string& puid, const std::shared_ptr<PhotoData>& record = nullptr);
    void picture(const std::shared_ptr<engine::Texture>& tex);
    void _onStarChange(const std::string& id);
    bool starred() const;
    std::shared_ptr<PhotoData> record() const;

    // The pins drawn as this one (itself first; empty when it stands alone): its star shows
    // while any of them is starred.
    struct Member {
        std::string uid;
        std::weak_ptr<PhotoData> record;
        bool operator==(const Member& o) const { return uid == o.uid; }
    };
    void group(std::vector<Member> members);
    const std::vector<Member>& group() const { return _group; }

    // The centre square of a w x h photo: (x, y, side, side).
    static glm::ivec4 centreSquare(int w, int h);
    // Every pin's thumbnail lives on a page of one atlas, so the renderer draws a page's pins in
    // one call: the page this pin's is on (nullptr before its picture is in) and where on it.
    const std::shared_ptr<engine::Texture>& thumbnail() const { return _thumbnail.page; }
    glm::vec4 thumbnailRect() const { return _thumbnail.scaleOffset; }
    static engine::TextureAtlas& thumbnailAtlas();
    // The cell size of the thumbnails' atlas: a portrait or landscape photo's thumbnail square
    // fits it at full size.
    static constexpr int THUMBNAIL_CELL = 192;
    engine::SceneObject* star() const { return _star; }

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void _lookUp();
    // Hears star changes of its own photo and of its group's.
    void _listen();
    void _showStar();
    engine::MeshRenderer* _photoRenderer = nullptr;
    engine::SceneObject* _star = nullptr;
    engine::TextureAtlas::Slot _thumbnail;
    std::weak_ptr<PhotoData> _record;
    std::vector<Member> _group;
    std::vector<std::string> _listening;
    bool _destroyed = false;
};
