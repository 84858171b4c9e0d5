/*
 * Builds the quads that draw a sprite on a UI rectangle. buildMesh works in the rectangle's local
 * space and chooses between nine-slice cells, one whole quad and one partial quad; QuadWriter then
 * moves the corners to screen space and sets the texture coordinates. The shared sprite may be
 * null, which gives a plain coloured rectangle. readFields only records the wish for native size,
 * and onCreate carries it out, so the fields have to be read first.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

// Quads given in the rectangle's own space, with texture coordinates that follow the position
// across `area` (uv is x, y, width, height).
class QuadWriter {
public:
    QuadWriter(UiMesh& out, const glm::mat4& toScreen, const Rect& area, const glm::vec4& uv)
        : _out(out), _m(toScreen), _area(area), _uv(uv) {}

    // The texture part follows from where r lies in the area. With an area 100 wide and uv x 0.5,
    // width 0.5, a quad over 25..50 starts at 0.5 + 0.25 * 0.5 = 0.625 and is 0.125 wide. The area
    // must not be empty, since its size is the divisor.
    void quad(const Rect& r) {
        const glm::vec2 f0 = (r.min() - _area.min()) / _area.size(), f1 = (r.max() - _area.min()) / _area.size();
        quadWithUv(r, {_uv.x + f0.x * _uv.z, _uv.y + f0.y * _uv.w, (f1.x - f0.x) * _uv.z, (f1.y - f0.y) * _uv.w});
    }
    // Nine-slicing gives each cell its own part of the sprite.
    void quadWithUv(const Rect& r, const glm::vec4& uv) {
        // A border side of 0 gives cells without width or height; they add no quad.
        if (r.width <= 0 || r.height <= 0) return;
        // Corner order is bottom left, top left, top right, bottom right, the same as in RawImage
        // and TextLabel.
        const glm::vec2 local[4] = {r.min(), {r.x, r.y + r.height}, r.max(), {r.x + r.width, r.y}};
        UiQuad q;
        for (int i = 0; i < 4; ++i) q.corners[i] = glm::vec2(_m * glm::vec4(local[i], 0, 1));
        q.uvRect = uv;
        _out.quads.push_back(q);
    }

private:
    UiMesh& _out;
    glm::mat4 _m;
    Rect _area;
    glm::vec4 _uv;
};

// The largest centred rectangle of that aspect: 200 x 100 with aspect 1 gives 100 x 100 moved
// right by 50; 100 x 100 with aspect 2 gives 100 x 50 moved up by 25.
Rect fitAspect(const Rect& area, float aspect) {
    if (aspect <= 0) return area;
    if (area.width / area.height > aspect) {
        const float w = area.height * aspect;
        return {area.x + (area.width - w) * 0.5f, area.y, w, area.height};
    }
    const float h = area.width / aspect;
    return {area.x, area.y + (area.height - h) * 0.5f, area.width, h};
}

}  // namespace

ENGINE_COMPONENT(Image);

void Image::fillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::setNativeSize() {
    UiRect* r = uiRect();
    if (!r || !_sprite) return;
    r->setSizeWithCurrentAnchors(RectAxis::Horizontal, _sprite->width());
    r->setSizeWithCurrentAnchors(RectAxis::Vertical, _sprite->height());
}

void Image::buildMesh(UiMesh& out) const {
    UiRect* r = uiRect();
    if (!r) return;
    const glm::vec4 color = drawnColor();
    const Rect area = r->localRect();
    if (color.a <= 0 || area.width <= 0 || area.height <= 0) return;
    // A sprite that has lost its texture draws nothing, unlike no sprite at all.
    if (_sprite && !_sprite->texture) return;
    out.texture = _sprite ? _sprite->texture : nullptr;
    out.color = color;
    const glm::vec4 uv = _sprite ? _sprite->uvRect() : glm::vec4(0, 0, 1, 1);
    const glm::mat4 toScreen = r->localToScreen();

    // A sliced image without a border goes on to the plain path below, where preserveAspect
    // counts; with a border it does not.
    if (_type == Type::Sliced && _sprite && _sprite->border != glm::vec4(0)) {
        QuadWriter w(out, toScreen, area, uv);
        glm::vec4 b = _sprite->border;  // left, bottom, right, top
        // Borders wider than the rectangle shrink in proportion so the corners still meet.
        if (b.x + b.z > area.width) {
            // Left 30 and right 10 in a width of 20 give k = 0.5, so 15 and 5; the middle column
            // is then empty and skipped.
            const float k = area.width / (b.x + b.z);
            b.x *= k;
            b.z *= k;
        }
        if (b.y + b.w > area.height) {
            const float k = area.height / (b.y + b.w);
            b.y *= k;
            b.w *= k;
        }
        const float xs[4] = {area.x, area.x + b.x, area.x + area.width - b.z, area.x + area.width};
        const float ys[4] = {area.y, area.y + b.y, area.y + area.height - b.w, area.y + area.height};
        const float tw = static_cast<float>(_sprite->texture->width()),
                    th = static_cast<float>(_sprite->texture->height());
        // Taken from the unshrunk border, so a shrunken corner still shows its whole part of the
        // sprite. The divisor is the texture's size, not the sprite's, because uv spans the whole
        // texture.
        const glm::vec4 tb = _sprite->border / glm::vec4(tw, th, tw, th);
        const float us[4] = {uv.x, uv.x + tb.x, uv.x + uv.z - tb.z, uv.x + uv.z};
        const float vs[4] = {uv.y, uv.y + tb.y, uv.y + uv.w - tb.w, uv.y + uv.w};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                w.quadWithUv({xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                             {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]});
        return;
    }

    Rect drawn = area;
    if (_preserveAspect && _sprite && _sprite->height() > 0)
        drawn = fitAspect(area, _sprite->width() / _sprite->height());
    QuadWriter w(out, toScreen, drawn, uv);
    if (_type != Type::Filled || _fillAmount >= 1) {
        w.quad(drawn);
        return;
    }
    if (_fillAmount <= 0) return;
    switch (_fillMethod) {
        case FillMethod::Horizontal: {
            const float width = drawn.width * _fillAmount;
            // Filling 0.3 of 0..100 from the right covers 70..100, and quad() picks the matching
            // 30% of the sprite, so the fill uncovers the picture and does not squeeze it.
            w.quad({_fillOrigin == 1 ? drawn.x + drawn.width - width : drawn.x, drawn.y, width, drawn.height});
            break;
        }
        case FillMethod::Vertical: {
            const float height = drawn.height * _fillAmount;
            w.quad({drawn.x, _fillOrigin == 1 ? drawn.y + drawn.height - height : drawn.y, drawn.width, height});
            break;
        }
    }
}

void Image::readFields(const nlohmann::json& f) {
    Graphic::readFields(f);
    if (auto it = f.find("sprite"); it != f.end() && it->is_string() && !it->get<std::string>().empty())
        _sprite = SpriteLoader::load(it->get<std::string>());
    json_fields::named(f, "imageType", _type);
    json_fields::named(f, "fillMethod", _fillMethod);
    _fillOrigin = json_fields::integer(f, "fillOrigin", _fillOrigin);
    // Goes through the setter for its clamping.
    fillAmount(json_fields::real(f, "fillAmount", _fillAmount));
    _preserveAspect = json_fields::boolean(f, "preserveAspect", _preserveAspect);
    _nativeSizeOnCreate = json_fields::boolean(f, "nativeSize", false);
}

void Image::onCreate() {
    if (_nativeSizeOnCreate) setNativeSize();
}

}  // namespace engine
