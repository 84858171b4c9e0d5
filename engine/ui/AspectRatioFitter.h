#pragma once
// Keeps a UI rectangle at an aspect ratio (width / height): one side follows the other, or the
// rectangle fits inside or covers its parent, centred. Applied by every layout pass and when
// its settings change.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"

namespace engine {

class AspectRatioFitter : public Component {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

    AspectMode aspectMode() const { return _mode; }
    void aspectMode(AspectMode m);
    float aspectRatio() const { return _aspectRatio; }
    void aspectRatio(float ratio);  // kept above a tiny positive value

    void apply();

    void readFields(const nlohmann::json& fields) override;

protected:
    void onCreate() override { apply(); }

private:
    AspectMode _mode = AspectMode::None;
    float _aspectRatio = 1;
};

}  // namespace engine
