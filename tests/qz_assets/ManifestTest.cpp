// The manifest's shared sprite table: one distinct entry per sprite, all at index 0, and the
// entries the app looks up by hand.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "qz/assets/Manifest.h"

TEST(Manifest, TheSpriteTableHoldsEveryFolderOnceWithDistinctPaths) {
    std::map<std::string, int> perFolder;
    std::set<std::string> paths;
    for (const auto* entry : Manifest::Sprite::all()) {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->index, 0) << entry->path;
        // insert() reports false in second when the path was already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(paths.insert(entry->path).second) << "twice: " << entry->path;
        // rfind with start 0 tests for a prefix. It has to stop the test on failure, since the cut
        // below relies on those 8 characters.
        ASSERT_EQ(entry->path.rfind("Sprites/", 0), 0u) << entry->path;
        // The folder lies between position 8 and the next slash: in Sprites/ui/compass that slash
        // is at 10, so two characters are taken, giving ui.
        perFolder[entry->path.substr(8, entry->path.find('/', 8) - 8)]++;
    }
    // Comparing whole maps also fails on an unexpected folder, not just on a wrong count.
    EXPECT_EQ(perFolder, (std::map<std::string, int>{{"tutorial", 18}, {"ui", 57}, {"notifications", 27}}));
    EXPECT_TRUE(Manifest::Sprite::NONE().empty());
    EXPECT_EQ(&Manifest::Sprite::compass(), &Manifest::Sprite::compass()) << "one shared entry";
    EXPECT_EQ(Manifest::Sprite::compass().path, "Sprites/ui/compass");
    EXPECT_EQ(Manifest::Sprite::Ormaline15minuteVideoRule().path, "Sprites/ui/Ormaline15minuteVideoRule");
    EXPECT_EQ(Manifest::Sprite::addphoto_landscape().path, "Sprites/tutorial/addphoto_landscape");
    EXPECT_EQ(Manifest::Sprite::addphoto_portrait().path, "Sprites/tutorial/addphoto_portrait.png");
    EXPECT_EQ(Manifest::Sound::Folders::Sound().paths, (std::vector<std::string>{"equip"}));
}
