#pragma once
// The root of a UI tree, drawn over the screen after the cameras. Its size in canvas units is
// the screen size divided by scaleFactor(): with ScaleWithScreenSize the factor blends (in log
// space) the width ratio and the height ratio against the reference resolution, 0 matching the
// width and 1 the height. Several canvases draw in sortingOrder, higher in front.
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"

namespace engine {

class UiRect;
struct UiMesh;

class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    Canvas();
    ~Canvas() override;

    ScaleMode scaleMode() const { return _scaleMode; }
    void scaleMode(ScaleMode m) { _scaleMode = m; }
    glm::vec2 referenceResolution() const { return _referenceResolution; }
    void referenceResolution(glm::vec2 r) { _referenceResolution = r; }
    float matchWidthOrHeight() const { return _match; }
    void matchWidthOrHeight(float m);  // clamped to 0..1
    // ConstantPixelSize: the factor used as is.
    void constantScaleFactor(float f) { _constantScale = f; }
    int sortingOrder() const { return _sortingOrder; }
    void sortingOrder(int order) { _sortingOrder = order; }

    float scaleFactor() const;
    glm::vec2 size() const;  // canvas units

    // The rectangle of this canvas (added with the canvas).
    UiRect* uiRect() const;

    // Fitters and layout groups of this tree, then every rectangle's transform.
    void layout();
    // The quads of every visible graphic, back to front (one mesh per graphic).
    void collectMeshes(std::vector<UiMesh>& out);

    // Live top-level canvases (not nested in another canvas), back to front.
    static std::vector<Canvas*> all();
    static void layoutAll();
    // Lays out and draws every canvas through Draw2D, back to front. The renderer does this
    // each frame over the screen, after the cameras.
    static void drawAll();

    void readFields(const nlohmann::json& fields) override;

protected:
    void onCreate() override;

private:
    friend class UiRect;
    // Written by a sync from the screen size and scale factor.
    void placeRoot() const;

    ScaleMode _scaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 _referenceResolution{1080, 1920};
    float _match = 0;
    float _constantScale = 1;
    int _sortingOrder = 0;
    long _order;  // creation order: ties in sortingOrder draw older first
};

}  // namespace engine

// The names templates give the scale modes ("scaleMode").
ENGINE_ENUM_NAMES(engine::Canvas::ScaleMode, ConstantPixelSize, ScaleWithScreenSize);
