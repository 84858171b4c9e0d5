#pragma once
// The vocabulary of asset paths. Every template, screen, sprite, scene, sound and layer the app
// refers to is named here, so no caller spells a resource path by hand. Paths are relative to the
// built-in resources and carry no file extension (one sprite keeps its ".png", as shipped).
#include <string>
#include <string_view>
#include <vector>

#include "qz/utils/SpriteIndex.h"

namespace Manifest {

namespace Data {

// SpriteIndex lives in qz/utils/SpriteIndex.h (the event bus carries it).

class SoundFolder {
public:
    SoundFolder() = default;
    explicit SoundFolder(std::vector<std::string> pParams) : paths(std::move(pParams)) {}
    std::vector<std::string> paths;
};

class AnimationClipInfo {
public:
    AnimationClipInfo(std::string pName, float pLength, float pFPS)
        : name(std::move(pName)), length(pLength), fps(pFPS) {}
    std::string name;
    float length;
    float fps;
};

}  // namespace Data

namespace Asset {
inline constexpr std::string_view NONE = "";
inline constexpr std::string_view Cube = "Prefabs/Cube";
inline constexpr std::string_view MapElement = "Prefabs/MapElement";
inline constexpr std::string_view PhotoObject = "Prefabs/PhotoObject";
inline constexpr std::string_view UserPosition = "Prefabs/UserPosition";
}  // namespace Asset

namespace Font {
inline constexpr std::string_view NONE = "";
}

namespace Screen {
inline constexpr std::string_view ScreenGameplay = "Screens/ScreenGameplay";
inline constexpr std::string_view ScreenGameplayLandscape = "Screens/ScreenGameplayLandscape";
inline constexpr std::string_view ScreenImagePreview = "Screens/ScreenImagePreview";
inline constexpr std::string_view ScreenImagePreviewLandscape = "Screens/ScreenImagePreviewLandscape";
inline constexpr std::string_view ScreenIntro = "Screens/ScreenIntro";
inline constexpr std::string_view ScreenLoading = "Screens/ScreenLoading";
inline constexpr std::string_view ScreenLoadingLandscape = "Screens/ScreenLoadingLandscape";
inline constexpr std::string_view ScreenPause = "Screens/ScreenPause";
inline constexpr std::string_view ScreenSplash = "Screens/ScreenSplash";
}  // namespace Screen

namespace Scene {
inline constexpr int NONE = -1;
inline constexpr int init = 0;
inline constexpr int EmptyScene = 1;
inline constexpr int PhotoScene = 2;
inline constexpr int TestScene = 3;
}  // namespace Scene

namespace Sound {
namespace Assets {
inline constexpr std::string_view NONE = "";
inline constexpr std::string_view equip = "Sound/equip";
}  // namespace Assets
class Folders {
public:
    Folders() = delete;
    // ["equip"], built on first use.
    static const Data::SoundFolder& Sound();
};
}  // namespace Sound

namespace Layer {
namespace LayerMask {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int Ignore_Raycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int PostProcessing = 8;
}  // namespace LayerMask
namespace SortingLayer {
inline constexpr int Default = 0;
}
}  // namespace Layer

// The shared sprite entries, built once on first use. Callers hold them by reference and never
// change them. NONE is the empty entry (no sprite).
class Sprite {
public:
    Sprite() = delete;
    using Entry = const Data::SpriteIndex&;

    static Entry NONE();

#define MANIFEST_SPRITE(folder, name) static Entry name();
#include "qz/assets/ManifestSprites.inc"
#undef MANIFEST_SPRITE

    // Every entry but NONE, in the order of the table, for those who walk them all.
    static const std::vector<const Data::SpriteIndex*>& all();
};

}  // namespace Manifest
