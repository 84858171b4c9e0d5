// The photo library never loses or overwrites the user's photos: an unreadable saved list is
// kept aside, uids never collide, a photo that cannot be written leaves no half record, and a
// uid from saved data never reaches outside the data folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <set>

#include "app/ConstantsApp.h"
#include "engine/render/ImageCodec.h"
#include "photos/PhotoManager.h"
#include "photos/SortableDateTime.h"
#include "photos_library/MonoPeer.h"
#include "photos_library/PhotoLibraryFixture.h"

using engine::PreferenceStore;
using photos_testing::noiseTexture;
using photos_testing::photoRecord;
using photos_testing::readFile;

namespace {

class PhotoLibrarySafetyTest : public photos_testing::PhotoLibraryTest {};

std::shared_ptr<PhotoData> addPhoto(const std::shared_ptr<engine::Texture>& texture) {
    return PlayerData::AddNewPhoto(texture, 51.5f, -0.12f, glm::vec3(0), glm::quat(1, 0, 0, 0), false, 1.0f);
}

}  // namespace

TEST_F(PhotoLibrarySafetyTest, AnUnreadableListIsKeptAsideBeforeTheNextSaveReplacesIt) {
    const std::string damaged = PlayerData::serialize(PhotoList{photoRecord("2019-05-04T17:03:093")}).substr(0, 300);
    PreferenceStore::setString("photos", damaged);
    PlayerData::Load();
    EXPECT_TRUE(PlayerData::photos.empty());
    EXPECT_TRUE(log->contains("Failed to Deserialize Save Data\n" + damaged));

    const std::vector<std::string> kept = keptLists();
    ASSERT_EQ(kept.size(), 1u);
    const std::string& keptPath = kept[0];
    EXPECT_EQ(readFile(keptPath), damaged);
    EXPECT_TRUE(log->contains("it is kept in " + keptPath));

    PlayerData::Save();
    EXPECT_EQ(PreferenceStore::getString("photos"), PlayerData::serialize(PhotoList{}));
    EXPECT_EQ(readFile(keptPath), damaged) << "still there after the list was overwritten";
}

TEST_F(PhotoLibrarySafetyTest, PhotosSavedInTheSameSecondGetUidsOfTheirOwnAndNeverTakeAnExistingFile) {
    PlayerData::Load();
    // Image files without records for every digit of this second and the next one.
    const auto now = photos::localNow();
    std::set<std::string> strangers;
    for (int s = 0; s < 2; ++s)
        for (char digit = '1'; digit <= '9'; ++digit) {
            const std::string uid = photos::toSortableDateTime(now + std::chrono::seconds(s)) + digit;
            root.write("data/" + uid + ".png", "someone else's");
            strangers.insert(uid);
        }

    std::set<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        const auto photo = addPhoto(noiseTexture(4, 4, static_cast<uint32_t>(i)));
        ASSERT_TRUE(photo);
        EXPECT_TRUE(photos::isPhotoUid(photo->uid)) << photo->uid;
        EXPECT_TRUE(seen.insert(photo->uid).second) << "uid given twice: " << photo->uid;
        EXPECT_FALSE(strangers.count(photo->uid)) << "took the file of " << photo->uid;
    }
    for (const std::string& uid : strangers) EXPECT_EQ(readFile(photoFile(uid)), "someone else's");
    EXPECT_EQ(PlayerData::photos.size(), 12u);
}

TEST_F(PhotoLibrarySafetyTest, APhotoThatCannotBeWrittenLeavesNoRecordNoEventAndNoFile) {
    PlayerData::Load();
    const auto first = addPhoto(noiseTexture(8, 8));
    ASSERT_TRUE(first);
    const std::string saved = PreferenceStore::getString("photos");
    events.clear();

    // A nearly full disk: no file may grow past 32 KiB, far less than this photo needs.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{32 * 1024, 32 * 1024};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EQ(addPhoto(noiseTexture(256, 256)), nullptr);

    EXPECT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(PreferenceStore::getString("photos"), saved);
    for (const std::string& name : filesInData())
        EXPECT_TRUE(name == first->uid + ".png" || name.starts_with("preferences.sqlite")) << name << " left behind";
    EXPECT_TRUE(log->contains("could not be saved"));
}

TEST_F(PhotoLibrarySafetyTest, AUidThatIsNoUidNeverNamesAFile) {
    // Files next to the data folder that a tampered list tries to reach.
    const auto outside = noiseTexture(16, 16);
    ASSERT_TRUE(engine::writeFileBytes(root.file("outside.png"), engine::encodePng(*outside)));
    root.write("data/sub/x.png", "inside, but not a photo");
    root.write("absolute.png", "by absolute path");
    const std::vector<std::string> tampered = {"../outside", "2019-05-04T17:03:093/../../outside", "sub/x", root.file("absolute"), ""};
    PhotoList list;
    for (const std::string& uid : tampered) list.push_back(photoRecord(uid));
    loadWith(list);
    ASSERT_EQ(PlayerData::photos.size(), tampered.size()) << "the records themselves are kept";
    EXPECT_TRUE(log->contains("\"../outside\" has no valid uid"));

    for (const std::string& uid : tampered) {
        const auto shown = PhotoManager::LoadPhoto(uid);
        EXPECT_EQ(shown->width(), 2) << uid;
        PlayerData::DeletePhoto(uid);
        EXPECT_FALSE(PhotoManager::SavePhoto(uid, noiseTexture(4, 4))) << uid;
    }
    EXPECT_TRUE(PlayerData::photos.empty());
    EXPECT_TRUE(exists(root.file("outside.png")));
    EXPECT_TRUE(exists(root.file("data/sub/x.png")));
    EXPECT_TRUE(exists(root.file("absolute.png")));
    EXPECT_EQ(readFile(root.file("data/sub/x.png")), "inside, but not a photo");
    EXPECT_TRUE(log->contains("\"../outside\" is not a photo uid"));
}
