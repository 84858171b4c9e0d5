// The photo library never loses or overwrites the user's photos: an unreadable saved list is
// kept aside, uids never collide, a photo that cannot be written leaves no half record, and a
// uid from saved data never reaches outside the data folder.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <tuple>

#include "app/ConstantsApp.h"
#include "engine/core/LogQuote.h"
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

// Puts the saved list into the store's file as another program could have: with the kind
// column saying number (0 int, 1 float). valueSql is the value as SQL.
void storeRawPhotosRow(const std::string& dataDir, int kind, const std::string& valueSql) {
    std::filesystem::create_directories(dataDir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir + "/preferences.sqlite").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
        "INSERT INTO prefs VALUES ('photos', " +
        std::to_string(kind) + ", " + valueSql + ");";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TEST_F(PhotoLibrarySafetyTest, AListStoredUnderANumberKindIsStillTheUsersPhotos) {
    const PhotoList saved{photoRecord("2019-05-04T17:03:093", 51.5f), photoRecord("2019-05-05T09:00:001", 48.8f)};
    storeRawPhotosRow(dataDir, 0, sqlText(PlayerData::serialize(saved)));
    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 2u) << "read as the list it is";
    EXPECT_EQ(PlayerData::photos[1]->uid.str(), "2019-05-05T09:00:001");
    PlayerData::Save();
    EXPECT_EQ(PreferenceStore::getString("photos"), PlayerData::serialize(saved)) << "written back as text";
}

TEST_F(PhotoLibrarySafetyTest, ANumberWhereTheListBelongsIsKeptAsideBeforeTheNextSave) {
    for (const auto& [kind, value, kept] :
         {std::tuple{0, std::string("7"), std::string("7")},
          std::tuple{1, std::string("'<ArrayOfPhotoData><Photo'"), std::string("<ArrayOfPhotoData><Photo")}}) {
        SCOPED_TRACE(value);
        // Each case on a store of its own: a child process, as a separate run of the app.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string dir = dataDir + "/" + std::to_string(kind);
            engine::DataFolders::persistent(dir);
            storeRawPhotosRow(dir, kind, value);
            PlayerData::Load();
            bool ok = PlayerData::photos.empty();
            PlayerData::Save();
            std::vector<std::string> keptFiles;
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                if (entry.path().filename().string().starts_with("unreadable-photos-"))
                    keptFiles.push_back(entry.path());
            ok = ok && keptFiles.size() == 1 && readFile(keptFiles[0]) == kept;
            ok = ok && log->contains("it is kept in " + keptFiles[0]);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not kept aside whole";
    }
}

TEST_F(PhotoLibrarySafetyTest, AnUnreadableListIsKeptAsideBeforeTheNextSaveReplacesIt) {
    const std::string damaged = PlayerData::serialize(PhotoList{photoRecord("2019-05-04T17:03:093")}).substr(0, 300);
    PreferenceStore::setString("photos", damaged);
    PlayerData::Load();
    EXPECT_TRUE(PlayerData::photos.empty());
    EXPECT_TRUE(log->contains("Failed to Deserialize Save Data\n" + engine::quoteForLog(damaged)));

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
        EXPECT_TRUE(name == first->uid + ".png" || name == first->uid + ".thumb.png" ||
                    name.starts_with("preferences.sqlite"))
            << name << " left behind";
    EXPECT_TRUE(log->contains("could not be saved"));
}

TEST_F(PhotoLibrarySafetyTest, AUidThatIsNoUidNeverNamesAFile) {
    // Files next to the data folder that a tampered list tries to reach.
    const auto outside = noiseTexture(16, 16);
    ASSERT_TRUE(engine::writeFileBytes(root.file("outside.png"), engine::encodePng(*outside)));
    root.write("data/sub/x.png", "inside, but not a photo");
    root.write("absolute.png", "by absolute path");
    const std::vector<std::string> tampered = {"../outside", "2019-05-04T17:03:093/../../outside", "sub/x",
                                               root.file("absolute"), ""};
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

// Saved data is the user's and can be huge: the log quotes the start of it, never all of it
// and never the places in it; the kept-aside file holds every byte.
TEST_F(PhotoLibrarySafetyTest, TheLogQuotesOnlyTheStartOfSavedDataAndTheKeptFileHoldsAll) {
    PhotoList many;
    for (int i = 0; i < 2000; ++i) many.push_back(photoRecord("2019-05-04T17:03:093", 48.8566f, 2.3522f));
    const std::string full = PlayerData::serialize(many);
    const std::string damaged = full.substr(0, full.size() - 10);  // cut off before its end
    PreferenceStore::setString("photos", damaged);
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::photos.empty());
    const std::vector<std::string> kept = keptLists();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), damaged);

    // A readable list whose uid is megabytes long.
    const std::string hugeUid(5 * 1024 * 1024, '9');
    loadWith(PhotoList{photoRecord(hugeUid)});
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_TRUE(log->contains("has no valid uid"));
    PhotoManager::LoadPhoto(hugeUid);
    EXPECT_TRUE(log->contains("is not a photo uid"));

    size_t longest = 0;
    for (const auto& line : log->lines()) longest = std::max(longest, line.text.size());
    EXPECT_LT(longest, 1000u) << "outside text is quoted, not copied";
    EXPECT_FALSE(log->contains("48.8566")) << "no place from the saved list reaches the log";
    EXPECT_TRUE(log->contains("(" + std::to_string(damaged.size()) + " bytes)"));
    EXPECT_TRUE(log->contains("(" + std::to_string(hugeUid.size()) + " bytes)"));
}

// Another program holds the store's write lock while a photo is taken: the photo is kept, the
// caller learns that it is not on disk yet, and the next save point writes it.
TEST_F(PhotoLibrarySafetyTest, APhotoSavedWhileTheStoreIsLockedIsReportedAndWrittenAtTheNextSavePoint) {
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::Save());
    int failures = 0;
    PlayerData::eventSaveFailed.subscribe(this, [&failures] { ++failures; });
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(PreferenceStore::filePath().c_str(), &other), SQLITE_OK);
    const auto onDisk = [other] {
        sqlite3_stmt* stmt = nullptr;
        std::string text;
        sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = 'photos'", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    };
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto photo = addPhoto(noiseTexture(8, 8));
    ASSERT_TRUE(photo) << "the photo itself was taken";
    EXPECT_FALSE(PlayerData::isSaved());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(log->contains("could not be saved; they are kept for this run"));
    EXPECT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_TRUE(exists(photoFile(photo->uid)));
    EXPECT_EQ(onDisk().find(photo->uid.str()), std::string::npos);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(PlayerData::Save()) << "the next save point";
    EXPECT_TRUE(PlayerData::isSaved());
    EXPECT_EQ(failures, 1);
    EXPECT_NE(onDisk().find(photo->uid.str()), std::string::npos);
    sqlite3_close(other);
    PlayerData::eventSaveFailed.unsubscribe(this);
}

// Image files that no record names (a run whose save never reached the disk) are found when the
// app starts, named in the log and left where they are.
TEST_F(PhotoLibrarySafetyTest, ImageFilesThatNoRecordNamesAreLoggedAtStartAndKept) {
    const std::string named = "2019-05-04T17:03:093", strayA = "2020-01-01T10:00:001", strayB = "2020-01-01T10:00:002";
    for (const std::string& uid : {named, strayA, strayB}) root.write("data/" + uid + ".png", "pixels of " + uid);
    root.write("data/notes.png", "not a photo");
    loadWith(PhotoList{photoRecord(named)});
    EXPECT_TRUE(log->contains("2 image files in the data folder belong to no saved photo; kept as they are: " + strayA +
                              ".png, " + strayB + ".png"));
    EXPECT_FALSE(log->contains("notes.png"));
    for (const std::string& uid : {named, strayA, strayB}) EXPECT_EQ(readFile(photoFile(uid)), "pixels of " + uid);
}

// A thumbnail belongs to its photo's file, not to a record: it stays while that file does (and
// is no stray of its own), and one whose photo file is gone is removed at start.
TEST_F(PhotoLibrarySafetyTest, ThumbnailsStayWithTheirPhotoFilesAndOrphanThumbnailsGoAtStart) {
    const std::string named = "2019-05-04T17:03:093", stray = "2020-01-01T10:00:001", gone = "2020-01-01T10:00:002";
    for (const std::string& uid : {named, stray}) root.write("data/" + uid + ".png", "pixels of " + uid);
    for (const std::string& uid : {named, stray, gone}) root.write("data/" + uid + ".thumb.png", "thumb of " + uid);
    root.write("data/notes.thumb.png", "not a thumbnail of ours");
    loadWith(PhotoList{photoRecord(named), photoRecord(gone)});
    EXPECT_TRUE(log->contains("1 image file in the data folder belongs to no saved photo; kept as they are: " + stray +
                              ".png"));
    EXPECT_FALSE(log->contains(".thumb.png"));
    for (const std::string& uid : {named, stray})
        EXPECT_EQ(readFile(dataDir + "/" + uid + ".thumb.png"), "thumb of " + uid) << uid;
    EXPECT_FALSE(exists(dataDir + "/" + gone + ".thumb.png")) << "its photo file is gone";
    EXPECT_TRUE(exists(dataDir + "/notes.thumb.png"));
}
