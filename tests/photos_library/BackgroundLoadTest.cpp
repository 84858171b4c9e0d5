// Photos loaded without holding up the frames: decoded on workers, cached on the main thread as a
// load at once would cache them, each once, and never for a photo deleted meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/input/Screen.h"
#include "engine/render/ImageCodec.h"
#include "photos/BackgroundDecoder.h"
#include "photos/PhotoManager.h"
#include "photos_library/PhotoLibraryFixture.h"

using engine::Texture;
using photos_testing::noiseTexture;

namespace {

// Adds nothing to the shared fixture but a suite name for the PhotoManager tests; the two
// BackgroundDecoder tests are plain TESTs because they build their own decoder.
class BackgroundLoadTest : public photos_testing::PhotoLibraryTest {};

// Drains the main thread's tasks until done() holds or five seconds have passed.
template <class Done> bool drainUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the clock and before any drain, so one that already holds
    // returns true without running a single task.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        // Delivery callbacks run only inside this call, on the test's own thread; sleeping alone
        // would never bring a picture in. The short sleep after it leaves the workers time to
        // decode.
        engine::MainThread::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BackgroundDecoder, DeliversEachQueuedUidOnceOnTheMainThreadAndDropsForgottenOnes) {
    // The decode function runs on workers, so what it writes is atomic. The delivered list can be
    // a plain vector because the delivery callback runs on the main thread, which that callback
    // checks itself.
    std::atomic<int> decodes{0};
    std::vector<std::string> delivered;
    std::atomic<bool> offMainThread{false};
    BackgroundDecoder decoder(
        [&](const std::string& uid) {
            if (!engine::MainThread::isMainThread()) offMainThread = true;
            ++decodes;
            if (uid == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A null picture is a result like any other: it must still be delivered, so that
            // whoever waits for the uid learns that the decode failed.
            return uid == "unreadable" ? nullptr : std::make_shared<Texture>(2, 1);
        },
        [&](const std::string& uid, std::shared_ptr<Texture> picture) {
            EXPECT_TRUE(engine::MainThread::isMainThread());
            EXPECT_EQ(picture == nullptr, uid == "unreadable") << uid;
            delivered.push_back(uid);
        },
        3);
    EXPECT_TRUE(decoder.queue("slow"));
    EXPECT_TRUE(decoder.queue("a"));
    // Nothing has been drained since "a" was queued, so it must still count as waiting even if a
    // worker has already decoded it.
    EXPECT_FALSE(decoder.queue("a")) << "already waiting";
    EXPECT_TRUE(decoder.queue("unreadable"));
    EXPECT_TRUE(decoder.queue("gone"));
    // With its 50 ms decode, "slow" has probably been taken by a worker by now, while "gone",
    // queued last, may not have been. Forgetting must hold back the delivery in either case.
    decoder.forget("slow");
    decoder.forget("gone");
    EXPECT_FALSE(decoder.isWaiting("slow"));
    EXPECT_TRUE(decoder.isWaiting("a"));
    // Only "a" and "unreadable" are sure to be decoded, hence at least 2; the forgotten uids may
    // or may not add to the count, depending on how far the workers got.
    ASSERT_TRUE(drainUntil([&] { return decoder.waitingCount() == 0 && decodes >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));  // the slow one finishes too
    engine::MainThread::drain();
    // Workers finish in no fixed order, so the order is ignored, but a multiset still counts
    // repeats: "a" delivered twice would fail here where a set would hide it.
    EXPECT_EQ(std::multiset<std::string>(delivered.begin(), delivered.end()),
              (std::multiset<std::string>{"a", "unreadable"}));
    EXPECT_TRUE(offMainThread);
}

TEST(BackgroundDecoder, DestroyingItWithWorkInFlightJoinsAndDeliversNothing) {
    // Declared outside the block because the delivery callback holds a reference to it, and the
    // drain after the block may still run tasks posted by the decoder.
    int delivered = 0;
    {
        BackgroundDecoder decoder(
            [](const std::string&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::make_shared<Texture>(1, 1);
            },
            [&](const std::string&, std::shared_ptr<Texture>) { ++delivered; }, 2);
        for (int i = 0; i < 20; ++i) decoder.queue("uid" + std::to_string(i));
        // With decodes of 20 ms, a pause of 30 ms is meant to let some results be posted while
        // other decodes are still running or queued when the destructor starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    engine::MainThread::drain();  // tasks posted before the end find the decoder gone
    EXPECT_EQ(delivered, 0);
}

TEST_F(BackgroundLoadTest, APictureComesInOnALaterFrameAndIsCachedAsALoadAtOnceWouldBe) {
    const std::string uid = "2019-05-04T17:03:093";
    const auto saved = noiseTexture(48, 30);
    ASSERT_TRUE(engine::writeFileBytes(photoFile(uid), engine::encodePng(*saved)));

    // Until then a stand-in of the photo's shape shows.
    const auto standIn = PhotoManager::StandIn(uid);
    EXPECT_EQ(standIn->width() * 30, standIn->height() * 48);
    EXPECT_LE(standIn->width(), 32);

    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(uid), nullptr);
    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(uid), nullptr) << "asking again queues nothing more";
    EXPECT_EQ(PhotoManager::PendingPhotoLoads(), 1u);
    ASSERT_TRUE(drainUntil([&] { return PhotoManager::CachedPhoto(uid) != nullptr; }));
    // No drain runs between the picture's appearance and this check, so caching the picture and
    // ending its pending load must happen within the same drain.
    EXPECT_EQ(PhotoManager::PendingPhotoLoads(), 0u);
    const auto picture = PhotoManager::CachedPhoto(uid);
    EXPECT_EQ(picture->width(), 48);
    EXPECT_EQ(picture->getPixel32(7, 5), saved->getPixel32(7, 5));
    // Compares pointers, not pixels. The picture was cached at its full 48 pixels, so the load at
    // once can hand it out; the last test shows a reduced one being replaced instead.
    EXPECT_EQ(PhotoManager::LoadPhoto(uid), picture) << "the same cached texture";
    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(uid), picture);
    EXPECT_TRUE(log->contains("RGBA32"));
}

TEST_F(BackgroundLoadTest, APhotoDeletedOrLoadedAtOnceMeanwhileKeepsWhatThatGaveIt) {
    const std::string deleted = "2019-05-04T17:03:093", loadedAtOnce = "2019-05-04T17:03:094";
    for (const auto& uid : {deleted, loadedAtOnce})
        ASSERT_TRUE(engine::writeFileBytes(photoFile(uid), engine::encodePng(*noiseTexture(20, 20))));
    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(deleted), nullptr);
    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(loadedAtOnce), nullptr);
    // Nothing has been drained since the two requests, so neither background result can have
    // arrived yet. Both the deletion and the load at once therefore overtake a load that is still
    // pending.
    PhotoManager::DeletePhoto(deleted);
    const auto atOnce = PhotoManager::LoadPhoto(loadedAtOnce);
    ASSERT_TRUE(drainUntil([] { return PhotoManager::PendingPhotoLoads() == 0; }));
    EXPECT_EQ(PhotoManager::CachedPhoto(deleted), nullptr) << "a deleted photo's picture is dropped";
    // A late result would have the same pixels, so only comparing the pointers shows that it did
    // not replace the texture the caller already holds.
    EXPECT_EQ(PhotoManager::CachedPhoto(loadedAtOnce), atOnce) << "the texture handed out stays the cached one";
}

TEST_F(BackgroundLoadTest, AMissingOrUnreadableFileEndsAsThePlaceholderAndItsStandInIsSquare) {
    const std::string missing = "2019-05-04T17:03:093", broken = "2019-05-04T17:03:094";
    // Starts like a PNG signature and then departs from it, so this file exists but cannot be
    // decoded, unlike the missing one.
    ASSERT_TRUE(engine::writeFileBytes(photoFile(broken), {0x89, 'P', 'N', 'G', 1, 2, 3}));
    for (const auto& uid : {missing, broken}) {
        const auto standIn = PhotoManager::StandIn(uid);
        EXPECT_EQ(standIn->width(), standIn->height()) << uid;
        // A load bound to fail looks like any other at first: null now, with the outcome coming in
        // on a later drain.
        EXPECT_EQ(PhotoManager::LoadPhotoInBackground(uid), nullptr);
    }
    ASSERT_TRUE(drainUntil([] { return PhotoManager::PendingPhotoLoads() == 0; }));
    for (const auto& uid : {missing, broken}) {
        const auto placeholder = PhotoManager::CachedPhoto(uid);
        // The failure is cached as a real texture, so code that polls CachedPhoto stops waiting;
        // its width of 2 tells it from a photo.
        ASSERT_NE(placeholder, nullptr) << uid;
        EXPECT_EQ(placeholder->width(), 2) << uid;
    }
}

TEST_F(BackgroundLoadTest, AThumbnailAskedWithoutWaitingComesOnALaterDrainOncePerListener) {
    const std::string photo = "2019-05-04T17:03:093", missing = "2019-05-04T17:03:094",
                      deleted = "2019-05-04T17:03:095";
    for (const auto& uid : {photo, deleted})
        ASSERT_TRUE(engine::writeFileBytes(photoFile(uid), engine::encodePng(*noiseTexture(200, 400))));
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> arrived;
    const auto listen = [&](const std::string& uid) {
        // The uid is copied into the listener, which runs long after listen() has returned; the
        // arrived list is held by reference and outlives the drains.
        return [&arrived, uid](std::shared_ptr<Texture> thumbnail) { arrived.emplace_back(uid, std::move(thumbnail)); };
    };
    PhotoManager::LoadThumbnailAsync(photo, listen(photo), 100);
    // Same photo, but without a size: both requests must be answered, each at its own height, and
    // neither may swallow the other.
    PhotoManager::LoadThumbnailAsync(photo, listen(photo));
    PhotoManager::LoadThumbnailAsync(missing, listen(missing));
    PhotoManager::LoadThumbnailAsync(deleted, listen(deleted));
    PhotoManager::DeletePhoto(deleted);
    EXPECT_TRUE(arrived.empty()) << "never inside the call";
    ASSERT_TRUE(drainUntil([&] { return arrived.size() >= 3 && PhotoManager::PendingThumbnailLoads() == 0; }));
    // One more drain gives a surplus call, such as one for the deleted photo, the chance to show
    // up before the exact count is checked.
    engine::MainThread::drain();
    ASSERT_EQ(arrived.size(), 3u);
    std::map<std::pair<std::string, int>, int> sizes;
    // Counts arrivals by uid and height, so their order does not matter and a listener called
    // twice shows as 2. The 200x400 photo gives heights 100 and 320; the missing one gives the
    // placeholder's 2.
    for (const auto& [uid, thumbnail] : arrived) ++sizes[{uid, thumbnail->height()}];
    EXPECT_EQ(sizes,
              (std::map<std::pair<std::string, int>, int>{{{photo, 100}, 1}, {{photo, 320}, 1}, {{missing, 2}, 1}}));
    EXPECT_TRUE(std::filesystem::exists(*PhotoManager::thumbnailPath(photo))) << "made once, kept for next time";
    EXPECT_FALSE(std::filesystem::exists(*PhotoManager::thumbnailPath(missing)));
    EXPECT_EQ(PhotoManager::CachedPhoto(photo), nullptr) << "thumbnails are not cached as photos";
}

TEST_F(BackgroundLoadTest, ARestoredPictureIsSizedForTheScreenMipmappedAndAFullScreenLoadStillGetsItAll) {
    // Must come before the load, because the size limit for restored pictures follows from the
    // screen: 90x160 gives 90.
    engine::Screen::size(90, 160);
    const std::string uid = "2019-05-04T17:03:093";
    const auto saved = noiseTexture(300, 150);
    ASSERT_TRUE(engine::writeFileBytes(photoFile(uid), engine::encodePng(*saved)));
    EXPECT_EQ(PhotoManager::RestoredPhotoMaxSize(), 90);
    EXPECT_EQ(PhotoManager::LoadPhotoInBackground(uid), nullptr);
    ASSERT_TRUE(drainUntil([&] { return PhotoManager::CachedPhoto(uid) != nullptr; }));
    const auto restored = PhotoManager::CachedPhoto(uid);
    EXPECT_EQ(restored->width(), 90);
    // The limit applies to the longer side and the shape is kept: 300 shrinks to 90, a factor of
    // 0.3, so 150 becomes 45.
    EXPECT_EQ(restored->height(), 45);
    EXPECT_TRUE(restored->mipmaps());
    EXPECT_FALSE(restored->keepPixelsAfterUpload);
    const auto full = PhotoManager::LoadPhoto(uid);
    // The cached picture is too small for full-screen use, so LoadPhoto must not hand it out as it
    // does with one cached at full size.
    EXPECT_NE(full, restored);
    EXPECT_EQ(full->width(), 300);
    EXPECT_TRUE(full->keepPixelsAfterUpload);
    EXPECT_EQ(PhotoManager::ReadPhoto(uid, 0)->getPixel32(7, 5), saved->getPixel32(7, 5));
}

}  // namespace
