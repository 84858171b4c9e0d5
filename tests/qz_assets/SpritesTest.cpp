// Sprites by manifest entry from the built-in resources: the empty entry, paths found nowhere
// (looked for again each time), atlases, the entry that keeps its ".png", and indexes past the
// sprites found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AssetsFixture.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"

using Manifest::Data::SpriteIndex;
using QZ::AssetManager;
using namespace assets_test;

TEST_F(AssetsTest, TheEmptyEntryGivesNoSprite) {
    EXPECT_EQ(AssetManager::getSprite(Manifest::Sprite::NONE()), nullptr);
    EXPECT_EQ(AssetManager::getSprite(SpriteIndex("", 0)), nullptr);
}

TEST_F(AssetsTest, AManifestSpriteComesFromItsPictureAndIsCached) {
    auto compass = AssetManager::getSprite(Manifest::Sprite::compass());
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->width(), kBuiltinCompassSize);
    EXPECT_EQ(compass->texture->getPixel32(0, 0), (engine::Color32{255, 0, 0, 255}));
    // The same pointer must come back although the file is gone, which a second read from disk
    // could not give.
    std::filesystem::remove(resources() + "/Sprites/ui/compass.png");
    EXPECT_EQ(AssetManager::getSprite(Manifest::Sprite::compass()), compass);
}

// A miss here is not cached, unlike one from loadSpriteAsync, which stores an empty array for the
// path. Two misses come first, so neither may leave anything behind that would hide the picture
// written afterwards.
TEST_F(AssetsTest, ASpritePathFoundNowhereIsLookedForAgainEachTime) {
    const SpriteIndex missing("Sprites/ui/not_yet", 0);
    EXPECT_EQ(AssetManager::getSprite(missing), nullptr);
    EXPECT_EQ(AssetManager::getSprite(missing), nullptr);
    writePicture(resources() + "/Sprites/ui/not_yet.png", 3, 3, {1, 2, 3, 255});
    auto found = AssetManager::getSprite(missing);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->width(), 3);
}

TEST_F(AssetsTest, TheEntryThatKeepsItsEndingFindsItsPicture) {
    ASSERT_EQ(Manifest::Sprite::addphoto_portrait().path, "Sprites/tutorial/addphoto_portrait.png");
    // The picture lies at exactly the entry's path. A search that simply added an ending would
    // look for addphoto_portrait.png.png and miss it.
    writePicture(resources() + "/Sprites/tutorial/addphoto_portrait.png", 5, 7, {9, 9, 9, 255});
    auto sprite = AssetManager::getSprite(Manifest::Sprite::addphoto_portrait());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->height(), 7);
}

TEST_F(AssetsTest, ABuiltInAtlasGivesAllItsSpritesByIndexAheadOfAPictureOfTheSameName) {
    // The atlas and its picture share one base name, so the path fits both. Read as a plain
    // picture it would have no sprite called left or right; getting those shows that the atlas is
    // tried first.
    writePicture(resources() + "/Sprites/ui/sheet.png", 16, 8, {0, 255, 0, 255});
    std::filesystem::copy_file(kFixtures + "/bundle/Sprites/ui/sheet.spriteatlas",
                               resources() + "/Sprites/ui/sheet.spriteatlas");
    auto left = AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", 0));
    auto right = AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", 1));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->name, "left");
    EXPECT_EQ(right->rect, glm::vec4(8, 0, 8, 8));
    EXPECT_EQ(right->pivot, glm::vec2(0, 1));
    EXPECT_EQ(right->border, glm::vec4(1, 2, 3, 4));
    // The textures are compared by pointer: the sprites share one loaded picture and differ in
    // their rects.
    EXPECT_EQ(left->texture, right->texture) << "one picture for the whole atlas";
    // The atlas holds indexes 0 and 1, so 2 and -1 test both ends of the range. Both give null
    // instead of another sprite.
    EXPECT_EQ(AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", 2)), nullptr) << "past the atlas";
    EXPECT_EQ(AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", -1)), nullptr);
}

// The second rect starts at 4 and is 8 long each way, so it ends at 12 in a picture of 8 by 8.
// That sprite alone is dropped and logged by name, and the one before it stays usable; the packer,
// by contrast, refuses a whole folder for such a rect.
TEST_F(AssetsTest, AnAtlasRectOutsideItsPictureIsLeftOutAndNamed) {
    writePicture(resources() + "/Sprites/ui/small.png", 8, 8, {0, 0, 0, 255});
    std::ofstream(resources() + "/Sprites/ui/small.spriteatlas")
        << R"({"texture": "small.png", "sprites": [{"name": "fits", "rect": [0, 0, 8, 8]},
                                                   {"name": "spills", "rect": [4, 4, 8, 8]}]})";
    EXPECT_NE(AssetManager::getSprite(SpriteIndex("Sprites/ui/small", 0)), nullptr);
    EXPECT_EQ(AssetManager::getSprite(SpriteIndex("Sprites/ui/small", 1)), nullptr);
    EXPECT_TRUE(log->contains("\"spills\""));
}

TEST_F(AssetsTest, AnAtlasCannotReachOutsideItsFolder) {
    std::ofstream(resources() + "/Sprites/ui/escape.spriteatlas")
        << R"({"texture": "../../../secret.png", "sprites": [{"name": "x", "rect": [0, 0, 1, 1]}]})";
    // Three steps up from Sprites/ui lead out of the resources folder altogether. The atlas may
    // name pictures within its own folder, so it yields no sprite and the reason is logged.
    writePicture(dir.file("secret.png"), 1, 1, {0, 0, 0, 255});
    EXPECT_EQ(AssetManager::getSprite(SpriteIndex("Sprites/ui/escape", 0)), nullptr);
    EXPECT_TRUE(log->contains("names no picture inside its folder"));
}

TEST_F(AssetsTest, SpritesTheBuildRasterisedAreFoundAfterTheShippedOnes) {
    // Generated pictures live in a second folder that is searched after the resources. The compass
    // is in both, with a different size in each, so its width shows the order; the button and the
    // sheet's picture are in the generated folder.
    engine::DataFolders::generated(dir.file("generated"));
    writePicture(dir.file("generated/Sprites/ui/compass.png"), 9, 9, {0, 0, 0, 255});
    writePicture(dir.file("generated/Sprites/ui/button.png"), 7, 3, {0, 0, 0, 255});
    writePicture(dir.file("generated/Sprites/ui/sheet.png"), 16, 8, {0, 0, 0, 255});
    std::filesystem::copy_file(kFixtures + "/bundle/Sprites/ui/sheet.spriteatlas",
                               resources() + "/Sprites/ui/sheet.spriteatlas");

    EXPECT_EQ(AssetManager::getSprite(Manifest::Sprite::compass())->width(), kBuiltinCompassSize) << "shipped first";
    auto button = AssetManager::getSprite(Manifest::Sprite::button());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), 7);
    auto right = AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", 1));
    // An atlas and its picture need not come from the same folder: the atlas is read from the
    // resources, and the picture it names is then found among the generated ones.
    ASSERT_NE(right, nullptr) << "a shipped atlas over a generated picture";
    EXPECT_EQ(right->texture->width(), 16);
}
