// Every sprite the manifest names loads through the engine's sprite loader from the built
// resources, at a size that fits where it is used; the empty entry names nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Sprite.h"
#include "qz/assets/Manifest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// The size is tested first: for a string shorter than the ending the subtraction would wrap round
// to a huge position and compare would throw.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Searching backwards from position 0 can only match at the very start, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, const std::string& start) { return s.rfind(start, 0) == 0; }

// Sprites/ui/pin gives pin. Without a slash, npos + 1 wraps to 0 and the whole string is returned.
std::string leaf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

TEST(ManifestSpritesTest, EveryEntryLoadsAtASizeThatFitsItsUse) {
    // Attached before the first load, so that the check after the loop covers the whole run.
    auto log = CaptureLogSink::attach();
    const auto& entries = Manifest::Sprite::all();
    // The count has to be raised or lowered together with the manifest's entries.
    ASSERT_EQ(entries.size(), 18u + 57u + 27u);
    std::set<std::string> paths;
    for (const auto* entry : entries) {
        const std::string& path = entry->path;
        SCOPED_TRACE(path);
        // insert reports false in second when the path is already in the set.
        EXPECT_TRUE(paths.insert(path).second) << "two entries share a path";
        auto sprite = SpriteLoader::load(path);
        // The lines below read through the sprite, so a missing one ends the test here and the
        // entries after it are not looked at.
        ASSERT_TRUE(sprite) << "no artwork at " << SpriteLoader::filePath(path);
        const float w = sprite->width(), h = sprite->height();
        // Nothing is smaller than a pip or larger than the reference screen.
        EXPECT_GE(std::min(w, h), 16.0f);
        EXPECT_LE(std::max(w, h), 1920.0f);
        // x and z are the borders across the width, y and w those down the height. If a pair added
        // up to more than its side, no middle would be left to stretch.
        EXPECT_LE(sprite->border.x + sprite->border.z, w) << "slicing borders overlap";
        EXPECT_LE(sprite->border.y + sprite->border.w, h) << "slicing borders overlap";

        const std::string name = leaf(path);
        // The first branch that matches decides. Both spellings are needed because some manifest
        // paths carry the .png ending. A tutorial sprite with none of these endings goes on to the
        // later branches and may still be checked as a button.
        if (startsWith(path, "Sprites/tutorial/") && (endsWith(path, "_portrait") || endsWith(path, "_portrait.png"))) {
            EXPECT_EQ(glm::vec2(w, h), glm::vec2(1080, 1920)) << "a portrait overlay covers the portrait screen";
        } else if (startsWith(path, "Sprites/tutorial/") && endsWith(path, "_landscape")) {
            EXPECT_EQ(glm::vec2(w, h), glm::vec2(1920, 1080)) << "a landscape overlay covers the landscape screen";
        } else if (startsWith(path, "Sprites/notifications/")) {
            // On a portrait screen 1080 wide, 1000 leaves 80 pixels for the margins.
            EXPECT_LE(w, 1000.0f) << "a notice fits across a portrait screen with a margin";
            EXPECT_GE(w, 600.0f);
            EXPECT_LE(h, 200.0f);
        } else if (startsWith(name, "button_")) {
            // The limits look at the shorter and the longer side: 640 by 96 passes, while 200 by
            // 90 is too thin.
            EXPECT_GE(std::min(w, h), 96.0f) << "a button is big enough to hit with a finger";
            EXPECT_LE(std::max(w, h), 640.0f);
        }
    }
    EXPECT_FALSE(log->contains("Sprite not found"));
}

TEST(ManifestSpritesTest, FullScreenArtMatchesTheLayoutsItIsFittedTo) {
    // The loading screen and the preview fit these images with fixed aspect ratios; art of
    // another shape would be stretched.
    struct Case {
        // Only a reference is kept, so the entry must outlive the table; the manifest's accessors
        // hand out the entries themselves.
        const Manifest::Data::SpriteIndex& entry;
        float aspect;
    };
    // The aspect is width over height: 1080 by 1920 gives 0.5625, and 1920 by 1080 gives 1.777778.
    const Case cases[] = {
        {Manifest::Sprite::splash_no_logo(), 0.5625f},
        {Manifest::Sprite::splash_landscape_no_logo(), 1.777778f},
        {Manifest::Sprite::bottom_bar(), 3.483871f},
        {Manifest::Sprite::bottom_bar_landscape(), 10.84746f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.path);
        auto sprite = SpriteLoader::load(c.entry.path);
        ASSERT_TRUE(sprite);
        // At 1080 wide, a height of 1914 still passes (0.5643) and 1910 does not (0.5654). For the
        // wide bars the same tolerance is far stricter in proportion.
        EXPECT_NEAR(sprite->width() / sprite->height(), c.aspect, 0.002f);
    }
    auto portrait = SpriteLoader::load(Manifest::Sprite::splash_no_logo().path);
    ASSERT_TRUE(portrait);
    // The ratio alone would also accept 540 by 960, so the width is fixed as well.
    EXPECT_EQ(portrait->width(), 1080.0f);
}

TEST(ManifestSpritesTest, StretchableBoxesCarryTheirSlicingBorders) {
    const Manifest::Data::SpriteIndex* sliced[] = {&Manifest::Sprite::notification_background(),
                                                   &Manifest::Sprite::license_box(), &Manifest::Sprite::button(),
                                                   &Manifest::Sprite::timer_backing()};
    for (const auto* entry : sliced) {
        SCOPED_TRACE(entry->path);
        auto sprite = SpriteLoader::load(entry->path);
        ASSERT_TRUE(sprite);
        // The four sides are checked one by one, since a single border of 0 would let that edge
        // stretch with the middle.
        EXPECT_GT(sprite->border.x, 0.0f);
        EXPECT_GT(sprite->border.y, 0.0f);
        EXPECT_GT(sprite->border.z, 0.0f);
        EXPECT_GT(sprite->border.w, 0.0f);
    }
}

TEST(ManifestSpritesTest, ThePathWithItsEndingNamesTheFileItself) {
    const std::string& path = Manifest::Sprite::addphoto_portrait().path;
    ASSERT_EQ(path, "Sprites/tutorial/addphoto_portrait.png");
    // The ending is added only where it is missing, so this path must not gain a second one.
    const std::string file = SpriteLoader::filePath(path);
    EXPECT_TRUE(endsWith(file, "/Sprites/tutorial/addphoto_portrait.png")) << file;
    EXPECT_FALSE(endsWith(file, ".png.png")) << file;
    auto withEnding = SpriteLoader::load(path);
    ASSERT_TRUE(withEnding);
    EXPECT_EQ(withEnding->name, "addphoto_portrait.png");
    // Its landscape sibling has no ending and still finds its own file.
    auto landscape = SpriteLoader::load(Manifest::Sprite::addphoto_landscape().path);
    ASSERT_TRUE(landscape);
    // Two different textures show that neither path was answered with the other's file.
    EXPECT_NE(withEnding->texture, landscape->texture);
}

TEST(ManifestSpritesTest, TheEmptyEntryNamesNoSprite) {
    auto log = CaptureLogSink::attach();
    EXPECT_TRUE(Manifest::Sprite::NONE().path.empty());
    EXPECT_EQ(Manifest::Sprite::NONE().index, 0);
    EXPECT_EQ(SpriteLoader::load(Manifest::Sprite::NONE().path), nullptr);
    // Entries are compared by address, so this asks whether the empty entry itself is in the list.
    for (const auto* entry : Manifest::Sprite::all()) EXPECT_NE(entry, &Manifest::Sprite::NONE());
}

TEST(ManifestSpritesTest, ShippedArtIsFoundBeforeTheBuiltArt) {
    // A sprite placed in the shipped resources (an artist's hand-made PNG, say) wins over the one
    // the build rasterised; everything else still comes from the build.
    testing_support::TempDir dir;
    // The built folder must exist and hold its own compass; otherwise finding the shipped one
    // would say nothing about which place comes first.
    const std::string generated = DataFolders::generated();
    ASSERT_FALSE(generated.empty());
    ASSERT_TRUE(std::filesystem::exists(generated + "/Sprites/ui/compass.png"));
    DataFolders::shipped(dir.path());
    SpriteLoader::trimCache();  // sprites are cached by path; look again in the new folders
    std::filesystem::create_directories(dir.file("Sprites/ui"));
    // The odd size makes the file recognisable, so width and height alone tell which compass was
    // loaded.
    Texture marker(33, 17);
    marker.fill({1, 2, 3, 255});
    ASSERT_TRUE(saveImageFile(marker, dir.file("Sprites/ui/compass.png")));

    auto compass = SpriteLoader::load(Manifest::Sprite::compass().path);
    ASSERT_TRUE(compass);
    EXPECT_EQ(glm::vec2(compass->width(), compass->height()), glm::vec2(33, 17));
    // The temporary folder holds no pin, so this lookup has to go on to the built art.
    auto pin = SpriteLoader::load(Manifest::Sprite::pin().path);
    ASSERT_TRUE(pin);
    EXPECT_EQ(SpriteLoader::filePath(Manifest::Sprite::pin().path), generated + "/Sprites/ui/pin.png");

    // Attached only now, so the message checked below comes from the failed load and not from the
    // two before it.
    auto log = CaptureLogSink::attach();
    EXPECT_EQ(SpriteLoader::load("Sprites/ui/no_such_sprite"), nullptr);
    EXPECT_TRUE(log->contains("Sprite not found: Sprites/ui/no_such_sprite"));
    EXPECT_EQ(SpriteLoader::filePath("Sprites/ui/no_such_sprite"), dir.file("Sprites/ui/no_such_sprite.png"))
        << "a miss names the shipped place";
}
