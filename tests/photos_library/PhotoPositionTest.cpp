// Where a photo was taken when it was pinned before the location had a fix: it waits for the
// first fix of its run, and keeps an unknown position (NaN, which the saved list carries) when
// the run ends without one; every reader can tell it from a place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "app/ConstantsApp.h"
#include "photos_library/MonoPeer.h"
#include "photos_library/PhotoLibraryFixture.h"

using engine::PreferenceStore;
using photos_testing::noiseTexture;
using photos_testing::photoRecord;

namespace {

class PhotoPositionTest : public photos_testing::PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        ConstantsApp::CURRENT_LATITUDE = 0;
        ConstantsApp::CURRENT_LONGITUDE = 0;
    }
    // A pin from the AR view as the HUD makes it, with whatever the location reads now.
    static std::shared_ptr<PhotoData> pinHere() {
        return PlayerData::AddNewPhoto(noiseTexture(8, 8), ConstantsApp::CURRENT_LATITUDE,
                                       ConstantsApp::CURRENT_LONGITUDE, glm::vec3(0, 0, 1), glm::quat(1, 0, 0, 0),
                                       false, 1.0f);
    }
};

// Runs body in a child process (an earlier run of the app on the same data) and waits for it.
template <class F> void inEarlierRun(F body) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST_F(PhotoPositionTest, APhotoPinnedBeforeTheFirstFixTakesThatFixAndIsFoundThereByTheNextRun) {
    inEarlierRun([&] {
        PlayerData::Load();
        const auto early = pinHere();
        ASSERT_TRUE(early);
        EXPECT_FALSE(early->hasPosition());
        EXPECT_NE(PreferenceStore::getString("photos").find("<latitude>NaN</latitude>"), std::string::npos)
            << "saved at once, with the place unknown";

        ConstantsApp::CURRENT_LATITUDE = 51.5f;
        ConstantsApp::CURRENT_LONGITUDE = -0.12f;
        PlayerData::ApplyFirstFix(51.5f, -0.12f);
        EXPECT_TRUE(early->hasPosition());
        EXPECT_EQ(early->latitude, 51.5f);
        EXPECT_EQ(early->longitude, -0.12f);
        EXPECT_TRUE(PlayerData::isSaved());
        EXPECT_NE(PreferenceStore::getString("photos").find("<latitude>51.5</latitude>"), std::string::npos);

        // A later fix moves nothing: the photo was taken where the user stood at the first.
        PlayerData::ApplyFirstFix(40.0f, 3.0f);
        EXPECT_EQ(early->latitude, 51.5f);
    });

    // The next run, standing in the same spot, finds it among the nearby photos.
    ConstantsApp::CURRENT_LATITUDE = 51.5f;
    ConstantsApp::CURRENT_LONGITUDE = -0.12f;
    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_EQ(PlayerData::photos[0]->latitude, 51.5f);
    EXPECT_EQ(PlayerData::GetNearbyPhotos().size(), 1u);
}

TEST_F(PhotoPositionTest, ARunThatEndsWithoutAFixLeavesThePlaceUnknownAndALaterRunLeavesItSo) {
    inEarlierRun([&] {
        PlayerData::Load();
        ASSERT_TRUE(pinHere());
    });

    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    const auto unknown = PlayerData::photos[0];
    EXPECT_FALSE(unknown->hasPosition());
    EXPECT_TRUE(std::isnan(unknown->latitude) && std::isnan(unknown->longitude));

    // This run's fix is not where the earlier run's photo was taken.
    ConstantsApp::CURRENT_LATITUDE = 51.5f;
    ConstantsApp::CURRENT_LONGITUDE = -0.12f;
    PlayerData::ApplyFirstFix(51.5f, -0.12f);
    EXPECT_FALSE(unknown->hasPosition());
    EXPECT_TRUE(PlayerData::GetNearbyPhotos().empty()) << "a photo of unknown place is near no one";
}

TEST_F(PhotoPositionTest, APhotoDeletedBeforeTheFixIsNotBroughtBackByIt) {
    PlayerData::Load();
    const auto early = pinHere();
    const auto kept = pinHere();
    ASSERT_TRUE(early && kept);
    PlayerData::DeletePhoto(early->uid);
    PlayerData::ApplyFirstFix(51.5f, -0.12f);
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_EQ(PlayerData::photos[0], kept);
    EXPECT_TRUE(kept->hasPosition());
}

TEST(PhotoDataPosition, OnlyAPlaceOnEarthOtherThanZeroZeroIsAPosition) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float latitude, longitude;
        bool known;
    } cases[] = {
        {51.5f, -0.12f, true},   {0.0f, 9.5f, true},   {-33.9f, 0.0f, true}, {90.0f, 180.0f, true},
        {-90.0f, -180.0f, true}, {nan, nan, false},    {nan, 2.0f, false},   {1.0f, nan, false},
        {0.0f, 0.0f, false},     {-0.0f, 0.0f, false}, {90.5f, 1.0f, false}, {1.0f, -181.0f, false},
        {inf, 1.0f, false},      {1.0f, -inf, false},
    };
    for (const auto& c : cases) {
        PhotoData record;
        record.latitude = c.latitude;
        record.longitude = c.longitude;
        EXPECT_EQ(record.hasPosition(), c.known) << c.latitude << ", " << c.longitude;
    }
    PhotoData record = *photoRecord("2020-01-01T10:00:001", 51.5f, -0.12f);
    record.forgetPosition();
    EXPECT_FALSE(record.hasPosition());
}

// The saved list is read by the platform's own serialiser too: an unknown place must reach it
// as a float it reads, and come back from it unknown.
TEST_F(PhotoPositionTest, AnUnknownPlaceIsAFloatThePlatformsSerialiserReadsAndWritesBack) {
    photos_testing::MonoPeer peer(root.path());
    if (!peer.available()) GTEST_SKIP() << peer.whyNot();
    PlayerData::Load();
    ASSERT_TRUE(pinHere());
    photos_testing::writeFile(root.file("ours.xml"), PreferenceStore::getString("photos"));
    const auto read = peer.run({"read", root.file("ours.xml"), root.file("ours.txt")});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const PhotoList back = photos_testing::parsePeerValues(photos_testing::readFile(root.file("ours.txt")));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(std::isnan(back[0]->latitude) && std::isnan(back[0]->longitude));
    EXPECT_FALSE(back[0]->hasPosition());
}
