#pragma once
// The widgets one layer finds by name in another layer's screen template. A template that lacks
// one, or holds it hidden where the finder looks among active objects only, used to fail without
// a word (the world's compass never showed while "ButtonReorient" started hidden). So each screen
// declares here what others find in it; the screen checks its own tree against the table when it
// is built, and a test builds every template against its table.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneObject;
}

struct TemplateWidget {
    std::string_view name;
    bool activeAtStart;  // found among active objects only, so it must start shown
};

// In the camera HUD's templates (portrait and landscape); the world finds and shows or hides them.
namespace HudWidgets {
inline constexpr TemplateWidget REORIENT{"ButtonReorient", true};
inline constexpr TemplateWidget REORIENT_POSITION{"ButtonReorientPosition", true};
inline constexpr std::array<TemplateWidget, 2> SCREEN_GAMEPLAY{REORIENT, REORIENT_POSITION};
}  // namespace HudWidgets

// The table of the screen template at path ("Screens/ScreenGameplay"); empty for a screen no other
// layer looks into.
std::span<const TemplateWidget> widgetsFoundElsewhere(std::string_view templatePath);

// The widgets of the table that the tree below root lacks, or holds hidden (itself or a parent
// below root) though it must be active at start; one log line for each, naming the screen.
std::vector<std::string> checkTemplateWidgets(const engine::SceneObject& root, std::string_view screen,
                                              std::span<const TemplateWidget> table);
