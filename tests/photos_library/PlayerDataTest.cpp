// The saved state: first run, flags and the session counter across a restart, new photos, the
// nearby search, re-dating, starring and deleting.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "photos/ARWorldMapManager.h"
#include "photos/PhotoManager.h"
#include "photos/SortableDateTime.h"
#include "photos_library/PhotoLibraryFixture.h"
#include "photos_library/SameRecords.h"
#include "services/camera/ArSessionComponent.h"

using engine::PreferenceStore;
using photos_testing::noiseTexture;
using photos_testing::photoRecord;

namespace {

// Adds nothing to the base fixture. What the tests use without declaring it here, such as
// loadWith, events, log, exists and photoFile, is inherited.
class PlayerDataTest : public photos_testing::PhotoLibraryTest {};

// Runs body in a child process (an earlier run of the app on the same data) and waits for it.
template <class F> void inEarlierRun(F body) {
    // The child works on a copy of this process's memory, so whatever body does to the static
    // PlayerData fields is lost with it. Only what it put on disk reaches the parent, which is
    // what makes the parent's next Load a restart.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // A failure recorded in the child is invisible to the parent's gtest, so it travels back
        // as the exit status. _exit also keeps the child from running on into the rest of the test
        // and the fixture's teardown.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED comes first because a child ended by a signal has no exit status to read. A
    // failing ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Takes the place from the ConstantsApp globals at the moment of the call, so a test sets those
// first. The pose is fixed and the quaternion has unit length (4 x 0.25 = 1); the new-photo test
// expects these same numbers back.
std::shared_ptr<PhotoData> addPhoto(bool hasCustomDate = false, float scale = 1.0f) {
    return PlayerData::AddNewPhoto(noiseTexture(8, 8), ConstantsApp::CURRENT_LATITUDE, ConstantsApp::CURRENT_LONGITUDE,
                                   glm::vec3(0.5f, 1, -2), glm::quat(0.5f, 0.5f, -0.5f, 0.5f), hasCustomDate, scale);
}

// Keeps list order and duplicates, so comparing the result also checks sorting and repeated
// entries.
std::vector<std::string> uids(const PhotoList& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p->uid);
    return out;
}

// The first latitude north of lat1 (on the same meridian) whose distance from it is exactly
// metres as the library computes it, or NaN. Near the equator floats are fine enough to hit it.
float latitudeAt(float lat1, float lon, float metres, bool exactly) {
    // One degree of latitude on a sphere of radius 6371 km is 6371000 x pi / 180 = 111194.93 m, so
    // 20 m is about 0.00018 degrees.
    const float guess = lat1 + metres / 111194.93f;
    float below = guess, above = guess;
    // Walks away from the guess one representable float at a time, both ways. Around 0.00018
    // degrees a step moves the point about 1.6 micrometres, finer than the 1.9 micrometre spacing
    // of floats near 20, so an exact hit can be expected there.
    for (int step = 0; step < 20000; ++step) {
        for (float candidate : {below, above}) {
            const float d = PlayerData::calculateDistance(lat1, lon, candidate, lon);
            // The inexact search accepts a millimetre either way, so a target of 19.99 m still
            // ends up clearly below 20 m.
            if (exactly ? d == metres : std::fabs(d - metres) < 0.001f) return candidate;
        }
        below = std::nextafter(below, -90.0f);
        above = std::nextafter(above, 90.0f);
    }
    // NaN compares unequal to everything, so callers must test it with isnan before they use the
    // latitude.
    return NAN;
}

}  // namespace

TEST_F(PlayerDataTest, AFirstRunStartsWithTheDefaults) {
    PlayerData::Load();
    EXPECT_TRUE(PlayerData::photos.empty());
    for (bool flag : {PlayerData::flagCaptureTutorial, PlayerData::flagAddPhotoTutorial, PlayerData::flagCameraTutorial,
                      PlayerData::flagMapTutorial, PlayerData::flagPreviewTutorial, PlayerData::flagChangeDateTutorial,
                      PlayerData::flagSelectTutorial})
        EXPECT_TRUE(flag);
    EXPECT_FALSE(PlayerData::flagAcceptedEULA);
    EXPECT_FALSE(PlayerData::flagDeclinedEULA);
    EXPECT_EQ(PlayerData::SessionCount(), 1);
    EXPECT_TRUE(QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY));
    EXPECT_EQ(QZ::Cloud::getInt(CLOUD::INT_HIGH_SCORE), 0);
    // With no saved list Load still logs the failed read, exactly once; it is the normal outcome
    // of a first run.
    EXPECT_EQ(log->count("Failed to Deserialize Save Data\n"), 1u);
    EXPECT_TRUE(keptLists().empty()) << "nothing to keep aside on a first run";

    PlayerData::Save();
    EXPECT_EQ(PreferenceStore::getString("photos"), PlayerData::serialize(PhotoList{}));
}

TEST_F(PlayerDataTest, EveryFlagAndTheSessionCounterSurviveARestart) {
    // Ties a static flag to its preference key. The addresses stay valid in the forked child, so
    // one table serves for writing there and for checking here.
    struct Flag {
        bool* value;
        const char* key;
    };
    const Flag flags[] = {
        {&PlayerData::flagCaptureTutorial, "capturetutorial"},
        {&PlayerData::flagAddPhotoTutorial, "addphototutorial"},
        {&PlayerData::flagCameraTutorial, "cameratutorial"},
        {&PlayerData::flagMapTutorial, "maptutorial"},
        {&PlayerData::flagPreviewTutorial, "previewtutorial"},
        {&PlayerData::flagChangeDateTutorial, "changedatetutorial"},
        {&PlayerData::flagSelectTutorial, "selecttutorial"},
        {&PlayerData::flagAcceptedEULA, "acceptedeula"},
        {&PlayerData::flagDeclinedEULA, "declinedeula"},
    };
    // Every flag flipped from its first-run value but one of each kind, so a crossed key shows.
    auto wanted = [](size_t i) { return i == 2 || i == 8; };
    inEarlierRun([&] {
        PlayerData::Load();
        // The seven tutorial flags start true and the two EULA flags false, so indexes 2 and 7
        // keep their first-run value and the other seven change.
        for (size_t i = 0; i < std::size(flags); ++i) *flags[i].value = wanted(i);
        QZ::Cloud::set(CLOUD::BOOL_FIRST_PLAY, false);
        QZ::Cloud::set(CLOUD::INT_HIGH_SCORE, 42);
        PlayerData::Save();
    });

    PlayerData::Load();
    for (size_t i = 0; i < std::size(flags); ++i) {
        EXPECT_EQ(*flags[i].value, wanted(i)) << flags[i].key;
        // A true flag is stored as 0 and a false one as 1, so a reader of the raw preference has
        // to negate it.
        EXPECT_EQ(PreferenceStore::getInt(flags[i].key), wanted(i) ? 0 : 1) << flags[i].key << " is stored inverted";
    }
    EXPECT_FALSE(QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY));
    EXPECT_EQ(PreferenceStore::getInt("BOOL_FIRST_PLAY"), 1);
    EXPECT_EQ(QZ::Cloud::getInt(CLOUD::INT_HIGH_SCORE), 42);
    // The child's Load was session 1 and this process's first Load is session 2.
    EXPECT_EQ(PlayerData::SessionCount(), 2);
    PlayerData::Save();
    PlayerData::Load();
    // The counter moves with Load and not with the process: loading again in the same run already
    // counts as another session.
    EXPECT_EQ(PlayerData::SessionCount(), 3);
}

TEST_F(PlayerDataTest, ANewPhotoIsDatedByItsUidUnlessImportedAndOnlyAnImportKeepsItsScale) {
    ConstantsApp::CURRENT_LATITUDE = 48.8584f;
    ConstantsApp::CURRENT_LONGITUDE = 2.2945f;
    ConstantsApp::CURRENT_PLACE_NAME = "Champ de Mars, Paris";
    PlayerData::Load();
    // Both cases pass in a scale of 2.5; the photo without a custom date must come out with 1
    // instead.
    const struct {
        bool hasCustomDate;
        float scale, expectedScale;
    } cases[] = {{false, 2.5f, 1.0f}, {true, 2.5f, 2.5f}};
    for (const auto& c : cases) {
        events.clear();
        // The times before and after bracket the one in the uid. Its first 19 characters are a
        // date down to the second that sorts as text, and the bounds are inclusive because the
        // whole addition can fall within one second.
        const std::string before = photos::toSortableDateTime(photos::localNow());
        const auto photo = addPhoto(c.hasCustomDate, c.scale);
        const std::string after = photos::toSortableDateTime(photos::localNow());
        ASSERT_TRUE(photo);
        EXPECT_TRUE(photos::isPhotoUid(photo->uid)) << photo->uid;
        EXPECT_GE(photo->uid.substr(0, 19), before);
        EXPECT_LE(photo->uid.substr(0, 19), after);
        EXPECT_NE(photo->uid.back(), '0') << "the digit is 1 to 9";
        EXPECT_EQ(photo->customDate.str(), c.hasCustomDate ? photo->uid.substr(0, 19) : "");
        // A photo without a custom date holds an empty text here, not a null one.
        EXPECT_FALSE(photo->customDate.isNull());
        // With an empty custom date the whole 20-character uid is the sort key; otherwise it is
        // the 19-character custom date.
        EXPECT_EQ(photo->sortKey(), c.hasCustomDate ? photo->uid.substr(0, 19) : photo->uid.str());
        EXPECT_EQ(photo->scale, c.expectedScale);
        EXPECT_EQ(photo->latitude, 48.8584f);
        EXPECT_EQ(photo->longitude, 2.2945f);
        EXPECT_EQ(glm::vec3(photo->position), glm::vec3(0.5f, 1, -2));
        EXPECT_EQ(glm::quat(photo->rotation), glm::quat(0.5f, 0.5f, -0.5f, 0.5f));
        EXPECT_EQ(photo->prettyPlace.str(), "Champ de Mars, Paris");
        EXPECT_EQ(photo->sessionID, PlayerData::SessionCount());
        EXPECT_FALSE(photo->starred);
        EXPECT_EQ(PlayerData::photos.back(), photo);
        EXPECT_EQ(events, std::vector<std::string>{"captureSaved " + photo->uid}) << "raised once the record is in";
        EXPECT_TRUE(exists(photoFile(photo->uid)));
        EXPECT_NE(PreferenceStore::getString("photos").find(photo->uid), std::string::npos) << "saved at once";
    }
    // The next run finds both, exactly as they were.
    const PhotoList added = PlayerData::photos;
    // The copy in added keeps this run's records as the expected values while Load fills the list
    // again, so the check is on the contents field by field and not on the pointers.
    PlayerData::Load();
    EXPECT_TRUE(photos_testing::sameRecords(PlayerData::photos, added));
}

TEST_F(PlayerDataTest, NearbyMeansStrictlyCloserThanTwentyMetresAtTheFirstCallWithAFix) {
    const float lat = 0.000001f, lon = 0.000001f;  // near the equator floats can hit 20.0 m exactly
    const float atExactly20 = latitudeAt(lat, lon, 20.0f, true);
    const float at1999 = latitudeAt(lat, lon, 19.99f, false);
    ASSERT_FALSE(std::isnan(atExactly20));
    ASSERT_FALSE(std::isnan(at1999));
    // The session ids 4 to 7 tell later which photo a new one took its session from. The first
    // photo lies exactly on the limit, the second just inside it, the third some 78 km away and
    // the fourth at the search point itself.
    loadWith({photoRecord("2020-01-01T10:00:001", atExactly20, lon, 4),
              photoRecord("2020-01-01T10:00:002", at1999, lon, 5), photoRecord("2020-01-01T10:00:003", 0.5f, 0.5f, 6),
              photoRecord("2020-01-01T10:00:004", lat, lon, 7)});

    // No fix yet: every photo, and the search waits for a fix.
    EXPECT_EQ(PlayerData::GetNearbyPhotos().size(), 4u);

    ConstantsApp::CURRENT_LATITUDE = lat;
    ConstantsApp::CURRENT_LONGITUDE = lon;
    const PhotoList nearby = PlayerData::GetNearbyPhotos();
    // The first photo is left out because its computed distance equals 20.0 and the comparison is
    // strict.
    EXPECT_EQ(uids(nearby), (std::vector<std::string>{"2020-01-01T10:00:002", "2020-01-01T10:00:004"}));
    EXPECT_EQ(nearby[0], PlayerData::photos[1]) << "the very records of the list";

    // New photos join the session of the first nearby photo; the search does not run again.
    const auto added = addPhoto();
    ASSERT_TRUE(added);
    // Session 5 belongs to the second photo, the first in the nearby list. The closer fourth
    // photo, with session 7, does not win.
    EXPECT_EQ(added->sessionID, 5);
    // This is precisely where the third photo lies, so a second search would return it. The old
    // result plus the new photo shows that the first search with a fix is kept.
    ConstantsApp::CURRENT_LATITUDE = 0.5f;
    ConstantsApp::CURRENT_LONGITUDE = 0.5f;
    EXPECT_EQ(uids(PlayerData::GetNearbyPhotos()),
              (std::vector<std::string>{"2020-01-01T10:00:002", "2020-01-01T10:00:004", added->uid.str()}));
}

TEST_F(PlayerDataTest, WithNothingNearbyTheRunKeepsItsOwnSession) {
    loadWith({photoRecord("2020-01-01T10:00:001", 10, 10, 4)});
    ConstantsApp::CURRENT_LATITUDE = 20;
    ConstantsApp::CURRENT_LONGITUDE = 20;
    EXPECT_TRUE(PlayerData::GetNearbyPhotos().empty());
    const auto added = addPhoto();
    ASSERT_TRUE(added);
    // Session 4 of the far photo is not taken over; with an empty nearby list the run's own
    // counter is used.
    EXPECT_EQ(added->sessionID, PlayerData::SessionCount());
}

TEST_F(PlayerDataTest, APhotoAddedBeforeTheSearchComesBackTwiceWhenItIsNearby) {
    PlayerData::Load();
    ConstantsApp::CURRENT_LATITUDE = 51.5f;
    ConstantsApp::CURRENT_LONGITUDE = -0.12f;
    const auto added = addPhoto();
    ASSERT_TRUE(added);
    // Adding already put the record in the nearby list, and the first search then finds it again
    // among all photos at distance 0. Code that walks this list has to cope with the same record
    // twice.
    const PhotoList nearby = PlayerData::GetNearbyPhotos();
    ASSERT_EQ(nearby.size(), 2u);
    EXPECT_EQ(nearby[0], added);
    EXPECT_EQ(nearby[1], added);
}

TEST_F(PlayerDataTest, DistanceIsTheHaversineOfASphereOf6371Kilometres) {
    // The arguments are latitude and longitude of one point, then of the other; here one degree
    // along the equator.
    EXPECT_NEAR(PlayerData::calculateDistance(0, 0, 0, 1), 111194.93f, 1.0f);
    EXPECT_NEAR(PlayerData::calculateDistance(51.5074f, -0.1278f, 48.8566f, 2.3522f), 343556.0f, 35.0f);
    // Identical points must give exactly 0, with no rounding left over.
    EXPECT_EQ(PlayerData::calculateDistance(12.5f, 7.25f, 12.5f, 7.25f), 0.0f);
    EXPECT_FLOAT_EQ(PlayerData::degreesToRadians(180), 3.1415927f);
}

TEST_F(PlayerDataTest, ReDatingSortsTheListSavesAndGivesTheNewIndex) {
    loadWith({photoRecord("2020-01-01T10:00:001"), photoRecord("2020-01-02T10:00:001", 0, 0, 1, "2019-06-01T00:00:00"),
              photoRecord("2020-01-03T10:00:001")});
    using namespace std::chrono;
    const auto newYear = local_days(year(2020) / 1 / 1) + hours(10);  // 2020-01-01T10:00:00
    // The new key 2020-01-01T10:00:00 is a prefix of the uid 2020-01-01T10:00:001, and a prefix
    // sorts first. The photo dated 2019-06-01 stays ahead of both, which makes the index 1.
    EXPECT_EQ(PlayerData::ChangePhotoDate("2020-01-03T10:00:001", newYear), 1)
        << "a custom date sorts just before a uid of the same second";
    EXPECT_EQ(uids(PlayerData::photos),
              (std::vector<std::string>{"2020-01-02T10:00:001", "2020-01-03T10:00:001", "2020-01-01T10:00:001"}));
    EXPECT_EQ(PlayerData::GetPhotoData("2020-01-03T10:00:001")->customDate.str(), "2020-01-01T10:00:00");
    EXPECT_EQ(PreferenceStore::getString("photos"), PlayerData::serialize(PlayerData::photos));

    // Into the future; a photo added later goes to the end regardless, until the next re-dating.
    const auto future = local_days(year(2031) / 12 / 31) + hours(23) + minutes(59) + seconds(59);
    EXPECT_EQ(PlayerData::ChangePhotoDate("2020-01-02T10:00:001", future), 2);
    const auto added = addPhoto();
    ASSERT_TRUE(added);
    EXPECT_EQ(PlayerData::photos.back(), added);

    const std::string saved = PreferenceStore::getString("photos");
    // An unknown uid gives -1 and neither saves nor sorts. A sort would have moved the photo just
    // added ahead of the one dated 2031.
    EXPECT_EQ(PlayerData::ChangePhotoDate("2000-01-01T00:00:001", newYear), -1);
    EXPECT_TRUE(log->contains("Error, cannot find a photo with uid 2000-01-01T00:00:001"));
    EXPECT_EQ(PreferenceStore::getString("photos"), saved);
    EXPECT_EQ(PlayerData::photos.back(), added) << "no sort";
}

TEST_F(PlayerDataTest, StarringTogglesAnnouncesAndReachesTheDiskAtOnce) {
    inEarlierRun([&] {
        loadWith({photoRecord("2020-01-01T10:00:001"), photoRecord("2020-01-01T10:00:002")});
        ASSERT_TRUE(PlayerData::Save());
    });
    // A run killed right after the star, with no save point in between.
    inEarlierRun([&] {
        PlayerData::Load();
        PlayerData::ChangePhotoStar("2020-01-01T10:00:001");
        EXPECT_TRUE(PlayerData::photos[0]->starred);
        // Leaves from inside the body, so the star can reach the next run only if ChangePhotoStar
        // wrote it to disk itself.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    });
    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 2u);
    EXPECT_TRUE(PlayerData::photos[0]->starred) << "the next run has the star";
    EXPECT_FALSE(PlayerData::photos[1]->starred);

    PlayerData::ChangePhotoStar("2020-01-01T10:00:001");
    EXPECT_FALSE(PlayerData::photos[0]->starred);
    EXPECT_EQ(PreferenceStore::getString("photos"), PlayerData::serialize(PlayerData::photos)) << "saved";
    PlayerData::ChangePhotoStar("1999-01-01T10:00:001");
    // One event only: the star set in the child was announced in the child's own copy of events,
    // and the unknown uid announces nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"starChange 2020-01-01T10:00:001"}));
    EXPECT_EQ(PlayerData::GetPhotoData("1999-01-01T10:00:001"), nullptr);
}

TEST_F(PlayerDataTest, AFlagStoredAsAnotherKindIsKeptUntilTheAppChangesIt) {
    // What another program or an older version may have left under the flags' keys.
    PreferenceStore::setString("acceptedeula", "yes");
    PreferenceStore::setFloat("maptutorial", 0.5f);
    ASSERT_TRUE(PreferenceStore::save());
    PlayerData::Load();
    // Stored flags are inverted, so treating the unreadable text as 0 would turn this flag true;
    // the default has to be used instead.
    EXPECT_FALSE(PlayerData::flagAcceptedEULA) << "read as no number: the default, false";
    EXPECT_TRUE(PlayerData::flagMapTutorial) << "read as no int: the default, true";

    ASSERT_TRUE(PlayerData::Save());
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::Save());
    EXPECT_EQ(PreferenceStore::getString("acceptedeula"), "yes") << "two runs' saves leave it as it was";
    EXPECT_EQ(PreferenceStore::getFloat("maptutorial"), 0.5f);
    // The -1 returned for an absent key tells it apart from a stored 0 or 1.
    EXPECT_EQ(PreferenceStore::getInt("declinedeula", -1), 1) << "a flag stored as an int is written as ever";

    // Once the user answers, the answer is stored.
    PlayerData::flagAcceptedEULA = true;
    // The flag now differs from what Load gave it, and that lets Save replace the text with an
    // int.
    ASSERT_TRUE(PlayerData::Save());
    EXPECT_EQ(PreferenceStore::getInt("acceptedeula", -1), 0);
    PlayerData::flagMapTutorial = false;
    ASSERT_TRUE(PlayerData::Save());
    EXPECT_EQ(PreferenceStore::getInt("maptutorial", -1), 1);
    PlayerData::Load();
    EXPECT_TRUE(PlayerData::flagAcceptedEULA);
    EXPECT_FALSE(PlayerData::flagMapTutorial);
}

TEST_F(PlayerDataTest, DeletingRemovesTheRecordAndFileAndAnUnknownUidStillDeletesItsFile) {
    ConstantsApp::CURRENT_LATITUDE = 51.5f;
    ConstantsApp::CURRENT_LONGITUDE = -0.12f;
    PlayerData::Load();
    const auto kept = addPhoto();
    const auto gone = addPhoto();
    ASSERT_TRUE(kept && gone);
    events.clear();

    // The test's own pointer keeps the record alive after the list drops it, so its uid can still
    // be read below.
    PlayerData::DeletePhoto(gone->uid);
    EXPECT_EQ(uids(PlayerData::photos), std::vector<std::string>{kept->uid});
    // This is the first search. Adding had listed both photos and deleting left one kept; the
    // search then adds kept once more.
    EXPECT_EQ(uids(PlayerData::GetNearbyPhotos()), (std::vector<std::string>{kept->uid, kept->uid}))
        << "gone from the nearby list too";
    EXPECT_FALSE(exists(photoFile(gone->uid)));
    EXPECT_EQ(PreferenceStore::getString("photos").find(gone->uid), std::string::npos);

    // A file left behind by a record that is no more.
    const std::string orphan = "2018-07-07T07:07:077";
    root.write("data/" + orphan + ".png", "left over");
    events.clear();
    PlayerData::DeletePhoto(orphan);
    EXPECT_FALSE(exists(photoFile(orphan)));
    // Both announcements are made even though no record had this uid.
    EXPECT_EQ(events, (std::vector<std::string>{"deletePhoto " + orphan,
                                                "hudMessage Sprites/notifications/notification_ARimagedeleted"}));
    EXPECT_EQ(uids(PlayerData::photos), std::vector<std::string>{kept->uid});
}

TEST_F(PlayerDataTest, TheSessionMapSeamIsCalledThroughTheARSessionObjectWithoutEffect) {
    engine::SceneObject* session = engine::SceneObject::create("AR Session");
    auto* framework = session->addComponent<services::ArSessionComponent>();
    ASSERT_TRUE(engine::ComponentRegistry::has("ARWorldMapManager")) << "scenes name it";
    auto* maps = static_cast<ARWorldMapManager*>(engine::ComponentRegistry::create("ARWorldMapManager", *session));
    ASSERT_TRUE(maps);
    // The manager finds the session component on the object it was created on, so that component
    // is added first.
    EXPECT_EQ(maps->arSession(), framework);
    EXPECT_FALSE(maps->supported());
    EXPECT_EQ(maps->getPath(3), engine::DataFolders::join(dataDir, "my_session3.worldmap"));

    loadWith({photoRecord("2020-01-01T10:00:001", 51.5f, -0.12f, 3)});
    ConstantsApp::CURRENT_LATITUDE = 51.5f;
    ConstantsApp::CURRENT_LONGITUDE = -0.12f;
    // The search has to come before the photo is added: it makes the new photo join session 3, the
    // session whose map path is checked next.
    EXPECT_EQ(PlayerData::GetNearbyPhotos().size(), 1u);
    ASSERT_TRUE(addPhoto());
    EXPECT_FALSE(exists(maps->getPath(3))) << "no map is written";
    EXPECT_EQ(events.size(), 1u) << "only the capture was announced";
}
