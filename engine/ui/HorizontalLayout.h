#pragma once
// Places the active children of its rectangle in a row, left to right in child order, with
// spacing between them and padding inside the edges. childAlignment says where the row sits
// when it is narrower than the rectangle and where each child sits vertically. A disabled
// layout leaves its children where they are. Runs in every layout pass.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/ui/TextLabel.h"

namespace engine {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class HorizontalLayout : public Component {
public:
    float spacing = 0;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Children get their preferred width (a text label's text, an image's sprite) instead of
    // keeping their own.
    bool childControlWidth = false;
    // Children get the rectangle's height inside the padding.
    bool childControlHeight = false;
    // Spare width is shared out among the children (only with childControlWidth) or between them.
    bool childForceExpandWidth = false;

    void apply();

    void readFields(const nlohmann::json& fields) override;
};

}  // namespace engine
