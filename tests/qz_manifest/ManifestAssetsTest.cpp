// Every template, screen, scene and sound the manifest names is there: templates and screens
// build, scenes are in the build list under their index, the sound decodes.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

#include <nlohmann/json.hpp>
#include "qz/assets/Manifest.h"

// Checks the manifest's constants against the resources through the engine's own loaders: paths
// are loaded and must not give null, scene constants are used as positions in the build list, and
// landscape screens are built and compared with their portrait template by name. The paths are
// listed by hand, so a new manifest entry is covered only once it is added here.
TEST(ManifestAssetsTest, EveryTemplateAndScreenBuilds) {
    for (auto path : {Manifest::Asset::Cube, Manifest::Asset::MapElement, Manifest::Asset::PhotoObject,
                      Manifest::Asset::UserPosition}) {
        SCOPED_TRACE(std::string(path));
        EXPECT_NE(engine::Templates::load(std::string(path)), nullptr);
    }
    for (auto path :
         {Manifest::Screen::ScreenGameplay, Manifest::Screen::ScreenGameplayLandscape,
          Manifest::Screen::ScreenImagePreview, Manifest::Screen::ScreenImagePreviewLandscape,
          Manifest::Screen::ScreenIntro, Manifest::Screen::ScreenLoading, Manifest::Screen::ScreenLoadingLandscape,
          Manifest::Screen::ScreenPause, Manifest::Screen::ScreenSplash}) {
        SCOPED_TRACE(std::string(path));
        EXPECT_NE(engine::Templates::load(std::string(path)), nullptr);
    }
}

TEST(ManifestAssetsTest, ScenesSitAtTheirBuildIndicesAndTheSoundDecodes) {
    const auto& list = engine::SceneManager::buildList();
    // The size is asserted first because the scene constants index the list directly. A scene
    // added to the build needs a new count and a line of its own.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[Manifest::Scene::init], "init");
    EXPECT_EQ(list[Manifest::Scene::EmptyScene], "EmptyScene");
    EXPECT_EQ(list[Manifest::Scene::PhotoScene], "PhotoScene");
    EXPECT_EQ(list[Manifest::Scene::TestScene], "TestScene");
    auto clip = engine::AudioClip::fromResources(std::string(Manifest::Sound::Assets::equip));
    ASSERT_NE(clip, nullptr);
    // The limits, in seconds, rule out a clip that decodes to nothing or to something far longer
    // than a short effect.
    EXPECT_GT(clip->length(), 0.05f);
    EXPECT_LT(clip->length(), 1.0f);
}

// One screen serves both orientations and lays itself out; the landscape paths name the same screen.
TEST(ManifestAssetsTest, LandscapePathsOfSingleLayoutScreensBuildTheSameScreen) {
    for (auto [landscape, portrait] :
         {std::pair{Manifest::Screen::ScreenGameplayLandscape, Manifest::Screen::ScreenGameplay},
          std::pair{Manifest::Screen::ScreenImagePreviewLandscape, Manifest::Screen::ScreenImagePreview}}) {
        // instantiate gives a live object, while load below gives the template's JSON; the names
        // of their roots are what the two have in common to compare.
        auto* built = engine::Templates::instantiate(std::string(landscape));
        ASSERT_NE(built, nullptr) << landscape;
        auto reference = engine::Templates::load(std::string(portrait));
        EXPECT_EQ(built->name(), (*reference)["name"].get<std::string>());
    }
}
