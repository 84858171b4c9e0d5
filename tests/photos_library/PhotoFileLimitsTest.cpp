// What sits under a photo's name in the data folder is the user's, or anyone's: the library
// reads only a regular file, never more than a picture can take, and never waits on it; a
// saved place name is held to what one line under a photo needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "engine/render/ImageCodec.h"
#include "photos/PhotoManager.h"
#include "photos/PlaceNameBound.h"
#include "photos_library/PhotoLibraryFixture.h"

using photos_testing::noiseTexture;
using photos_testing::photoRecord;

namespace {

class PhotoFileLimitsTest : public photos_testing::PhotoLibraryTest {};

constexpr const char* kUid = "2019-05-04T17:03:093";

}  // namespace

TEST_F(PhotoFileLimitsTest, APhotoFileLargerThanAPickMayBeIsRefusedUnreadAndShowsThePlaceholder) {
    std::filesystem::create_directories(dataDir);
    const std::vector<uint8_t> png = engine::encodePng(*noiseTexture(16, 8));
    ASSERT_TRUE(engine::writeFileBytes(photoFile(kUid), png));
    // A valid picture followed by zeros up to one byte over the cap (sparse: no disk is used).
    ASSERT_EQ(::truncate(photoFile(kUid).c_str(), static_cast<off_t>(PhotoManager::PHOTO_FILE_MAX_BYTES + 1)), 0);

    const auto loaded = PhotoManager::LoadPhoto(kUid);
    EXPECT_EQ(loaded->width(), 2) << "the placeholder, not the picture in front of the zeros";
    EXPECT_TRUE(
        log->contains("is not read: the file is " + std::to_string(PhotoManager::PHOTO_FILE_MAX_BYTES + 1) + " bytes"));
    EXPECT_EQ(PhotoManager::LoadThumbnail(kUid)->width(), 2);

    // At the cap itself it is a picture with something after it, as a pick would be.
    const std::string atCap = "2019-05-04T17:03:094";
    ASSERT_TRUE(engine::writeFileBytes(photoFile(atCap), png));
    ASSERT_EQ(::truncate(photoFile(atCap).c_str(), static_cast<off_t>(PhotoManager::PHOTO_FILE_MAX_BYTES)), 0);
    EXPECT_EQ(PhotoManager::LoadThumbnail(atCap)->width(), 16);
}

TEST_F(PhotoFileLimitsTest, SomethingOtherThanAFileUnderAPhotosNameIsRefusedWithoutWaitingOnIt) {
    std::filesystem::create_directories(dataDir);
    const std::string path = photoFile(kUid);
    const struct {
        const char* what;
        std::function<bool()> make;
    } kinds[] = {
        {"a FIFO nobody writes to", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a folder", [&] { return std::filesystem::create_directory(path); }},
    };
    const struct {
        const char* name;
        std::function<int()> load;  // the width of what shows
    } loaders[] = {
        {"StandIn", [] { return PhotoManager::StandIn(kUid)->width(); }},
        {"LoadThumbnail", [] { return PhotoManager::LoadThumbnail(kUid)->width(); }},
        {"LoadPhoto", [] { return PhotoManager::LoadPhoto(kUid)->width(); }},
    };
    for (const auto& kind : kinds) {
        std::filesystem::remove_all(path);
        ASSERT_TRUE(kind.make()) << kind.what;
        for (const auto& loader : loaders) {
            SCOPED_TRACE(std::string(kind.what) + ", " + loader.name);
            auto done = std::async(std::launch::async, loader.load);
            // A generous bound: a call that returns at all returns long before it.
            if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << "the call waits on what is under the photo's name";
                // Lets the waiting call go: a writer that comes and goes is the end of the FIFO.
                const int writer = ::open(path.c_str(), O_WRONLY);
                if (writer >= 0) ::close(writer);
                continue;
            }
            EXPECT_LE(done.get(), 32) << "a stand-in or the placeholder";
        }
        EXPECT_TRUE(log->contains("is not read: it is")) << kind.what;
    }
}

TEST(PlaceNameBound, ANameIsCutAtACharacterBoundaryWithinTheBound) {
    const std::string e = "\xC3\xA9";             // é, two bytes
    const std::string han = "\xE4\xB8\xAD";       // 中, three bytes
    const std::string face = "\xF0\x9F\x98\x80";  // 😀, four bytes
    const struct {
        std::string name;
        size_t maxBytes;
        std::string expected;
    } cases[] = {
        {"Paris", 300, "Paris"},
        {"Paris", 5, "Paris"},
        {"Paris", 4, "Pari"},
        {"", 0, ""},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {"a" + han + "b", 2, "a"},
        {"a" + han + "b", 3, "a"},
        {"a" + han + "b", 4, "a" + han},
        {face + face, 7, face},
        {face, 3, ""},
        {std::string(400, 'x'), 300, std::string(300, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(photos::boundPlaceName(c.name, c.maxBytes), c.expected) << c.maxBytes;
    EXPECT_EQ(photos::boundPlaceName(std::string(1000, 'y')).size(), photos::PLACE_NAME_MAX_BYTES);
}

TEST_F(PhotoFileLimitsTest, ASavedPlaceNameIsHeldToTheBoundWhenRead) {
    std::string huge;
    while (huge.size() < 2'000'000)
        huge +=
            "Stra\xC3\x9F"
            "e, ";  // ß: cuts fall inside it somewhere
    auto longName = photoRecord("2020-01-01T10:00:001");
    longName->prettyPlace = huge;
    auto shortName = photoRecord("2020-01-01T10:00:002");
    loadWith({longName, shortName});
    ASSERT_EQ(PlayerData::photos.size(), 2u);
    EXPECT_EQ(PlayerData::photos[0]->prettyPlace.str(), photos::boundPlaceName(huge));
    EXPECT_LE(PlayerData::photos[0]->prettyPlace.size(), photos::PLACE_NAME_MAX_BYTES);
    EXPECT_GE(PlayerData::photos[0]->prettyPlace.size(), photos::PLACE_NAME_MAX_BYTES - 3);
    EXPECT_EQ(PlayerData::photos[1]->prettyPlace.str(), "Somewhere");
    EXPECT_TRUE(log->contains("1 place name longer than 300 bytes"));
}
