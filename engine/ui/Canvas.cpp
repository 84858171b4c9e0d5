/*
 * Lays out trees of UI rectangles and draws their graphics over the screen. Each canvas enters a
 * registry when constructed, and the first one created also registers a single overlay that calls
 * drawAll(). That takes the live top-level canvases in drawing order and, for each in turn, runs
 * the layout, gathers the meshes and sends their quads to Draw2D. Layout has to come before
 * gathering, because it settles the sizes and transforms of the tree.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/LiveRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "engine/render/Draw2D.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

using Canvases = LiveRegistry<Canvas>;

long nextOrder() {
    static long next = 0;
    return next++;
}

bool live(const SceneObject& o) { return o.activeInHierarchy() && !o.isDestroyed(); }

void applyFitter(SceneObject& o) {
    if (auto* fitter = o.getComponent<AspectRatioFitter>(); fitter && fitter->enabled()) fitter->apply();
}

// Works from the top down, since a child's size and place can depend on its parent's. At each
// object the fitter runs first, then the row, then the transform is synced from the result, and
// only then are the children visited. An object without a UiRect ends its branch.
void layoutTree(SceneObject& o) {
    UiRect* r = o.getComponent<UiRect>();
    if (!r) return;
    applyFitter(o);
    if (auto* row = o.getComponent<HorizontalLayout>(); row && row->enabled()) {
        // The row needs its children's final widths, and a child's fitter may set its width.
        for (Transform* child : o.transform().children())
            if (live(child->sceneObject())) applyFitter(child->sceneObject());
        row->apply();
    }
    r->syncTransform();
    for (Transform* child : o.transform().children())
        if (live(child->sceneObject())) layoutTree(child->sceneObject());
}

// Visits an object's graphics before its children's, so children are drawn over their parent and
// later siblings over earlier ones. The caller checks that the starting object is live.
void collectTree(const SceneObject& o, std::vector<UiMesh>& out) {
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        out.emplace_back();
        g->buildMesh(out.back());
        // A graphic with nothing to show leaves no mesh behind.
        if (out.back().quads.empty()) out.pop_back();
    }
    for (Transform* child : o.transform().children())
        if (live(child->sceneObject())) collectTree(child->sceneObject(), out);
}

}  // namespace

ENGINE_COMPONENT(Canvas);

Canvas::Canvas() : _order(nextOrder()) { Canvases::add(this); }

Canvas::~Canvas() { Canvases::remove(this); }

void Canvas::onCreate() {
    if (!sceneObject().getComponent<UiRect>()) sceneObject().addComponent<UiRect>();
    EventSystem::install();
    // A static initializer runs once per process however many canvases are created. One overlay is
    // enough because drawAll() covers them all; one per canvas would draw everything several times
    // over.
    static const bool drawnOverTheScreen = [] {
        Draw2D::addOverlay([](int, int) { drawAll(); });
        return true;
    }();
    (void)drawnOverTheScreen;
}

void Canvas::matchWidthOrHeight(float m) { _match = std::clamp(m, 0.0f, 1.0f); }

float Canvas::scaleFactor() const {
    // A constant scale of zero or less counts as 1, so the factor stays positive and size() can
    // divide by it.
    if (_scaleMode == ScaleMode::ConstantPixelSize) return _constantScale > 0 ? _constantScale : 1.0f;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A screen or reference side without a positive length has no usable ratio or logarithm.
    if (w <= 0 || h <= 0 || _referenceResolution.x <= 0 || _referenceResolution.y <= 0) return 1;
    // Blending in log space: halfway between twice as wide and half as tall is 1, not 1.25.
    const float logWidth = std::log2(w / _referenceResolution.x);
    const float logHeight = std::log2(h / _referenceResolution.y);
    // With a 1080 by 1920 reference and a 2160 by 1920 screen the logs are 1 and 0: a match of 0
    // gives 2, a match of 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * _match);
}

glm::vec2 Canvas::size() const {
    // A 2160 by 3840 screen at factor 2 is 1080 by 1920 canvas units.
    return glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / scaleFactor();
}

UiRect* Canvas::uiRect() const { return sceneObject().getComponent<UiRect>(); }

void Canvas::placeRoot() const {
    UiRect* r = uiRect();
    if (!r) return;
    // The canvas object's transform maps canvas units to screen pixels, so the world position
    // of any widget below it is where it is on the screen.
    const float s = scaleFactor();
    Transform& t = sceneObject().transform();
    // Puts the pivot where it falls on the screen: pivot (0.5, 0.5), size 1080 by 1920 and factor
    // 2 give (1080, 1920). The depth is left as it was.
    const glm::vec3 position(r->pivot() * size() * s, t.localPosition().z);
    // Written only when different, so an unchanged screen does not touch the transform.
    if (t.localPosition() != position) t.localPosition(position);
    const glm::vec3 scale(s, s, 1);
    if (t.localScale() != scale) t.localScale(scale);
}

void Canvas::layout() {
    if (!uiRect()) return;
    layoutTree(sceneObject());
}

void Canvas::collectMeshes(std::vector<UiMesh>& out) {
    if (!uiRect() || !live(sceneObject())) return;
    collectTree(sceneObject(), out);
}

std::vector<Canvas*> Canvas::all() {
    std::vector<Canvas*> out;
    for (Canvas* c : Canvases::all()) {
        if (!c->enabled() || !live(c->sceneObject()) || !c->uiRect()) continue;
        if (c->uiRect()->parentRect()) continue;  // nested: drawn with the canvas above it
        out.push_back(c);
    }
    // Lower sortingOrder comes first and is therefore drawn behind. Creation numbers are unique,
    // so equal values still have a fixed order.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->_sortingOrder != b->_sortingOrder ? a->_sortingOrder < b->_sortingOrder : a->_order < b->_order;
    });
    return out;
}

void Canvas::layoutAll() {
    for (Canvas* c : all()) c->layout();
}

void Canvas::drawAll() {
    std::vector<UiMesh> meshes;
    for (Canvas* c : all()) {
        c->layout();
        // The list is reused from canvas to canvas and must be emptied, or earlier canvases would
        // be drawn again.
        meshes.clear();
        c->collectMeshes(meshes);
        for (const UiMesh& m : meshes)
            for (const UiQuad& q : m.quads) Draw2D::quad(m.texture.get(), q.corners, q.uvRect, m.color);
    }
}

void Canvas::readFields(const nlohmann::json& f) {
    json_fields::named(f, "scaleMode", _scaleMode);
    _referenceResolution = json_fields::vec2(f, "referenceResolution", _referenceResolution);
    // Goes through the setter so that a loaded value is clamped too. Absent fields keep their
    // current values.
    matchWidthOrHeight(json_fields::real(f, "matchWidthOrHeight", _match));
    _constantScale = json_fields::real(f, "scaleFactor", _constantScale);
    _sortingOrder = json_fields::integer(f, "sortingOrder", _sortingOrder);
}

}  // namespace engine
