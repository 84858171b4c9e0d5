// Photo image files and their cache: what is saved is what is shown, a missing file shows as
// one placeholder for the whole run, render targets are read back into textures of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderTarget.h"
#include "photos/PhotoManager.h"
#include "photos_library/PhotoLibraryFixture.h"
#include "services/Services.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/ScriptedPicker.h"

using engine::Texture;
using photos_testing::noiseTexture;

namespace {

// Follows a photo between a texture in memory, the cache entry for its uid and two PNG files, the
// full picture and its thumbnail, through the save, load and delete calls of PhotoManager. Pointer
// comparisons tell whether the cache answered, and files are written, removed or read past
// PhotoManager to show what came from the disk. Several tests use the same uid, so they rely on
// starting with an empty cache and data directory.
class PhotoManagerTest : public photos_testing::PhotoLibraryTest {};

constexpr const char* kPhotoUid = "2019-05-04T17:03:093";

// Sizes are compared first so that no pixel outside the smaller texture is read. The match is
// exact, which suits PNG because its compression loses nothing.
bool samePixels(const Texture& a, const Texture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return false;
    return true;
}

}  // namespace

TEST_F(PhotoManagerTest, ASavedTextureIsCachedAsItIsAndItsFileHoldsTheSamePixels) {
    const auto first = noiseTexture(40, 30, 1);
    ASSERT_TRUE(PhotoManager::SavePhoto(kPhotoUid, first));
    EXPECT_EQ(PhotoManager::LoadPhoto(kPhotoUid), first) << "shown without reading the disk";
    // loadImageFile is called directly, since LoadPhoto would answer from the cache and say
    // nothing about the file.
    const auto fromFile = engine::loadImageFile(photoFile(kPhotoUid));
    ASSERT_TRUE(fromFile);
    EXPECT_TRUE(samePixels(*fromFile, *first));

    // Saving again under the uid replaces both.
    const auto second = noiseTexture(20, 10, 2);
    ASSERT_TRUE(PhotoManager::SavePhoto(kPhotoUid, second));
    EXPECT_EQ(PhotoManager::LoadPhoto(kPhotoUid), second);
    EXPECT_TRUE(samePixels(*engine::loadImageFile(photoFile(kPhotoUid)), *second));
    std::vector<std::string> files = filesInData();
    // Directory order is not fixed, hence the sort; .png comes before .thumb.png because p sorts
    // before t.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{std::string(kPhotoUid) + ".png", std::string(kPhotoUid) + ".thumb.png"}))
        << "no temporary file left";
}

TEST_F(PhotoManagerTest, AFileIsDecodedOnceAndAMissingOneIsOnePlaceholderForTheRun_UsesSharedMediaChelsea) {
    std::filesystem::create_directories(dataDir);
    std::filesystem::copy_file(std::string(ORMALINE_TEST_DATA) + "/chelsea.png", photoFile(kPhotoUid));
    const auto loaded = PhotoManager::LoadPhoto(kPhotoUid);
    EXPECT_EQ(loaded->width(), 451);
    EXPECT_EQ(loaded->height(), 300);
    std::filesystem::remove(photoFile(kPhotoUid));
    EXPECT_EQ(PhotoManager::LoadPhoto(kPhotoUid), loaded) << "the cache answers; the file is not read again";

    const std::string missing = "2020-02-02T02:02:022";
    const auto placeholder = PhotoManager::LoadPhoto(missing);
    EXPECT_EQ(placeholder->width(), 2);
    EXPECT_EQ(placeholder->height(), 2);
    // A valid 4 by 4 picture now exists, so getting the 2 by 2 placeholder again shows that the
    // failed load was remembered.
    ASSERT_TRUE(engine::writeFileBytes(photoFile(missing), engine::encodePng(*noiseTexture(4, 4))));
    EXPECT_EQ(PhotoManager::LoadPhoto(missing), placeholder) << "a file written later changes nothing in this run";

    const std::string broken = "2020-03-03T03:03:033";
    root.write("data/" + broken + ".png", "not a png");
    EXPECT_EQ(PhotoManager::LoadPhoto(broken)->width(), 2);
}

TEST_F(PhotoManagerTest, ARenderTargetIsReadBackIntoATextureOfItsOwn) {
    // Without a GPU the target's pixels live on the CPU; with the headless context they are read
    // back from the GPU.
    for (bool withGpu : {false, true}) {
        SCOPED_TRACE(withGpu ? "GPU" : "CPU");
        // Declared before the target, so it outlives it: locals are destroyed in reverse order,
        // and the test's hold on the target ends while the context still exists.
        std::unique_ptr<engine::GpuContext> gpu;
        if (withGpu) {
            gpu = engine::GpuContext::createHeadless(64, 64);
            if (!gpu) {
                ADD_FAILURE() << "no headless GPU context (EGL on Mesa)";
                continue;
            }
        }
        auto target = std::make_shared<engine::RenderTarget>(48, 32);
        engine::Graphics::clear(target.get(), glm::vec4(1, 0.5f, 0, 1));
        // Each pass has its own uid, or the second could be answered by what the first left in the
        // cache.
        const std::string uid = withGpu ? "2021-01-01T00:00:002" : "2021-01-01T00:00:001";
        ASSERT_TRUE(PhotoManager::SavePhoto(uid, target));
        EXPECT_EQ(engine::RenderTarget::active(), target.get()) << "left active";

        const auto cached = PhotoManager::LoadPhoto(uid);
        EXPECT_NE(cached, target->colorTexture());
        EXPECT_EQ(cached->format(), engine::TextureFormat::ARGB32);
        EXPECT_FALSE(cached->mipmaps());
        ASSERT_EQ(cached->width(), 48);
        ASSERT_EQ(cached->height(), 32);
        // The 0.5 of the clear colour becomes 128: 0.5 * 255 is 127.5, rounded up.
        const engine::Color32 orange{255, 128, 0, 255};
        EXPECT_EQ(cached->getPixel32(0, 0), orange);
        EXPECT_EQ(cached->getPixel32(47, 31), orange);

        // Drawing over the target afterwards leaves the saved photo alone.
        engine::Graphics::clear(target.get(), glm::vec4(0, 0, 1, 1));
        EXPECT_EQ(PhotoManager::LoadPhoto(uid)->getPixel32(10, 10), orange);
        EXPECT_TRUE(samePixels(*engine::loadImageFile(photoFile(uid)), *cached));
        // Saving left the target active, so it is unset before the test lets go of the target at
        // the end of the pass.
        engine::RenderTarget::active(nullptr);
    }
}

TEST_F(PhotoManagerTest, DeletingDestroysTheCachedTextureAndTheFileAndToleratesNeither) {
    const auto texture = noiseTexture(8, 8);
    ASSERT_TRUE(PhotoManager::SavePhoto(kPhotoUid, texture));
    PhotoManager::DeletePhoto(kPhotoUid);
    EXPECT_EQ(texture->width(), 0) << "destroyed for everyone who still holds it";
    EXPECT_FALSE(exists(photoFile(kPhotoUid)));
    // The test still holds the destroyed texture, so a new one cannot get the same address, and
    // the pointers differ once the cache entry is gone.
    EXPECT_NE(PhotoManager::LoadPhoto(kPhotoUid), texture);

    const std::string neverLoaded = "2022-02-02T02:02:021";
    root.write("data/" + neverLoaded + ".png", "x");
    PhotoManager::DeletePhoto(neverLoaded);
    EXPECT_FALSE(exists(photoFile(neverLoaded)));
    PhotoManager::DeletePhoto("2023-03-03T03:03:031");  // no file, no cache entry
    // An absent file is not reported as a failed deletion, so the last call above must leave no
    // such line in the log.
    EXPECT_FALSE(log->contains("could not be deleted"));
}

TEST_F(PhotoManagerTest, AGalleryPictureLoadsAtFullSizeInSrgbAndUncached_UsesSharedMediaCoffee) {
    services::Services::bind<services::Gallery>(
        std::make_shared<services::FolderGallery>(root.path(), std::make_shared<services::ScriptedPicker>()));
    const std::string path = std::string(ORMALINE_TEST_DATA) + "/coffee.png";
    const auto picture = PhotoManager::LoadGalleryPhoto(path);
    EXPECT_EQ(picture->width(), 600);
    EXPECT_EQ(picture->height(), 400);
    EXPECT_TRUE(picture->srgb);
    EXPECT_FALSE(picture->mipmaps());
    // The first picture is still held, so a different pointer proves that the second load made a
    // new texture.
    EXPECT_NE(PhotoManager::LoadGalleryPhoto(path), picture);
    EXPECT_EQ(PhotoManager::LoadGalleryPhoto(std::string(ORMALINE_TEST_DATA) + "/truncated.jpg")->width(), 2);
}

TEST_F(PhotoManagerTest, AThumbnailIsSmallAndNeverEntersTheFullSizeCache) {
    const std::string onDisk = "2021-06-01T12:00:001";
    // The limit applies to the longer side and the shape is kept: 200 by 400 with a limit of 100
    // is scaled by 100/400 and gives 50 by 100.
    const auto full = noiseTexture(200, 400, 3);
    std::filesystem::create_directories(dataDir);
    // Written directly, because SavePhoto would put the full texture in the cache and write a
    // thumbnail file as well.
    ASSERT_TRUE(engine::writeFileBytes(photoFile(onDisk), engine::encodePng(*full)));

    // From the file: decoded to the thumbnail size, and the next full load still reads the file.
    const auto fromFile = PhotoManager::LoadThumbnail(onDisk, 100);
    EXPECT_EQ(fromFile->width(), 50);
    EXPECT_EQ(fromFile->height(), 100);
    // Had the 50 by 100 thumbnail been cached under the uid, this load would return it.
    const auto loaded = PhotoManager::LoadPhoto(onDisk);
    EXPECT_EQ(loaded->width(), 200);
    EXPECT_EQ(loaded->height(), 400);

    // From the cache: a scaled copy; the cached texture stays as it is.
    const auto fromCache = PhotoManager::LoadThumbnail(onDisk, 100);
    EXPECT_NE(fromCache, loaded);
    EXPECT_EQ(fromCache->width(), 50);
    EXPECT_EQ(fromCache->height(), 100);
    EXPECT_EQ(PhotoManager::LoadPhoto(onDisk), loaded);
    EXPECT_EQ(loaded->width(), 200);
    // A photo small already comes back as the cached one.
    EXPECT_EQ(PhotoManager::LoadThumbnail(onDisk, 400), loaded);

    // No file: a placeholder, and no entry that would hide the photo from a later full load.
    const std::string missing = "2021-06-01T12:00:002";
    EXPECT_EQ(PhotoManager::LoadThumbnail(missing)->width(), 2);
    ASSERT_TRUE(PhotoManager::SavePhoto(missing, full));
    EXPECT_EQ(PhotoManager::LoadPhoto(missing), full);
}

namespace {

std::shared_ptr<Texture> solidTexture(int width, int height, engine::Color32 colour) {
    auto texture = std::make_shared<Texture>(width, height);
    texture->fill(colour);
    return texture;
}

}  // namespace

TEST_F(PhotoManagerTest, SavingAPhotoWritesItsThumbnailBesideItAndDeletingRemovesBoth) {
    ASSERT_TRUE(PhotoManager::SavePhoto(kPhotoUid, noiseTexture(400, 800, 5)));
    const std::string thumbnail = *PhotoManager::thumbnailPath(kPhotoUid);
    EXPECT_EQ(thumbnail, dataDir + "/" + std::string(kPhotoUid) + ".thumb.png");
    const auto small = engine::loadImageFile(thumbnail);
    ASSERT_TRUE(small);
    // The shape is kept here too: 400 is half of 800, so the width is half of THUMBNAIL_SIZE.
    EXPECT_EQ(small->width(), 160);
    EXPECT_EQ(small->height(), PhotoManager::THUMBNAIL_SIZE);
    PhotoManager::DeletePhoto(kPhotoUid);
    EXPECT_FALSE(exists(photoFile(kPhotoUid)));
    EXPECT_FALSE(exists(thumbnail));
}

TEST_F(PhotoManagerTest, AThumbnailComesFromItsFileAndAnOlderPhotoGetsOneTheFirstTimeItIsAsked) {
    const std::string withThumbnail = "2021-06-01T12:00:001", older = "2021-06-01T12:00:002";
    std::filesystem::create_directories(dataDir);
    for (const auto& uid : {withThumbnail, older})
        ASSERT_TRUE(engine::writeFileBytes(photoFile(uid), engine::encodePng(*noiseTexture(300, 600, 7))));
    // The planted thumbnail differs from the photo in size and colour: 40 by 80 and plain, where
    // the noise photo would give a width of 160. The result therefore shows which file was read.
    ASSERT_TRUE(engine::writeFileBytes(*PhotoManager::thumbnailPath(withThumbnail),
                                       engine::encodePng(*solidTexture(40, 80, {10, 200, 30, 255}))));

    const auto fromThumbnail = PhotoManager::LoadThumbnail(withThumbnail);
    EXPECT_EQ(fromThumbnail->width(), 40) << "the thumbnail file, not the photo decoded";
    EXPECT_EQ(fromThumbnail->getPixel32(5, 5), (engine::Color32{10, 200, 30, 255}));

    EXPECT_FALSE(exists(*PhotoManager::thumbnailPath(older)));
    // The size asked for shapes only the returned texture, 300 by 600 brought down to 50 by 100.
    // The file is written at THUMBNAIL_SIZE, so a small first request does not limit later ones.
    const auto made = PhotoManager::LoadThumbnail(older, 100);
    EXPECT_EQ(made->width(), 50);
    EXPECT_EQ(made->height(), 100);
    const auto written = engine::loadImageFile(*PhotoManager::thumbnailPath(older));
    ASSERT_TRUE(written) << "written for the next time";
    EXPECT_EQ(written->height(), PhotoManager::THUMBNAIL_SIZE);

    // A thumbnail file that is no picture is made again from the photo.
    ASSERT_TRUE(engine::writeFileBytes(*PhotoManager::thumbnailPath(withThumbnail), {0x89, 'P', 'N', 'G', 1}));
    // This uid was asked for before, so the earlier 40 by 80 result must not have been kept in
    // memory.
    EXPECT_EQ(PhotoManager::LoadThumbnail(withThumbnail)->height(), PhotoManager::THUMBNAIL_SIZE);
    // 300 by 600 gives a width of 160, where the planted picture had 40, so the new file was made
    // from the photo.
    EXPECT_EQ(engine::loadImageFile(*PhotoManager::thumbnailPath(withThumbnail))->width(), 160);
}
