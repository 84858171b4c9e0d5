// A picture far larger than any screen, picked from the gallery: it comes in at a reduced size
// that fits the decoder's budget, and the process never holds it at full size.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/ScriptedPicker.h"
#include "support/WaitFor.h"
#include "support/TempDir.h"

namespace {

// A grey PNG of width x height written a row at a time, so the test itself never holds it
// whole: every row the same random bytes (so it does not compress to nothing), its left half
// darker than its right.
bool writeHugePng(const std::string& path, png_uint_32 width, png_uint_32 height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(width);
    std::mt19937 random(5);
    for (png_uint_32 x = 0; x < width; ++x) row[x] = static_cast<png_byte>((x < width / 2 ? 40 : 200) + random() % 16);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// A grey JPEG of width x height, written a row at a time.
bool writeHugeJpeg(const std::string& path, JDIMENSION width, JDIMENSION height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(width);
    for (JDIMENSION x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>(x < width / 2 ? 40 : 200);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < height) jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// The process's peak resident memory; 0 in a sanitizer build, whose shadow memory and
// quarantine say nothing about the app's own.
long peakResidentMegabytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#endif
}

}  // namespace

TEST(FolderGallery, APictureOfTwentyThousandPixelsSquareComesInSmallerWithinTheBudget) {
    testing_support::TempDir dir;
    const std::string path = dir.file("huge.png");
    ASSERT_TRUE(writeHugePng(path, 20000, 20000));
    auto log = engine::CaptureLogSink::attach();
    services::FolderGallery gallery(dir.path(), std::make_shared<services::ScriptedPicker>());

    // At full size, as a photo import asks for it: 400 million pixels, over the 40 million budget.
    const auto full = gallery.loadImageAtPath(path, {.maxSize = -1, .mipmaps = false, .linearColorSpace = false});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 5000) << "a quarter of each side: the largest whole fraction within the budget";
    EXPECT_EQ(full->height(), 5000);
    EXPECT_TRUE(log->contains("PNG of 20000 x 20000 pixels read at 5000 x 5000 to fit the budget of 40000000"));
    // Averaged, not sampled: the halves keep their brightness (40..55 and 200..215 before).
    const auto left = full->getPixel32(100, 2500), right = full->getPixel32(4900, 2500);
    EXPECT_NEAR(left.r, 47, 3);
    EXPECT_NEAR(right.r, 207, 3);
    EXPECT_EQ(left.r, left.g);
    EXPECT_EQ(left.a, 255);

    // With a maximum size the rest of the way is the ordinary downscale.
    const auto small = gallery.loadImageAtPath(path, {.maxSize = 512});
    EXPECT_EQ(small->width(), 512);
    EXPECT_EQ(small->height(), 512);

    // 400 million RGBA pixels would be 1.6 GB; the reduced image is 100 MB (and its ordinary
    // downscale a little more).
    EXPECT_LT(peakResidentMegabytes(), 600);
    engine::Log::removeSink(log);
}

// Shrinking a huge picture while it decodes takes seconds: the frame loop goes on meanwhile, and
// the picture arrives through the main-thread queue.
TEST(FolderGallery, AHugePictureIsDecodedOffTheFrameLoopAndArrivesThroughTheQueue) {
    testing_support::TempDir dir;
    const std::string path = dir.file("huge.png");
    ASSERT_TRUE(writeHugePng(path, 20000, 20000));
    services::FolderGallery gallery(dir.path(), std::make_shared<services::ScriptedPicker>());
    std::shared_ptr<engine::Texture> picture;
    gallery.loadImageAtPathAsync(path, {.maxSize = -1}, [&](std::shared_ptr<engine::Texture> t) {
        EXPECT_TRUE(engine::MainThread::isMainThread());
        picture = std::move(t);
    });
    EXPECT_EQ(picture, nullptr) << "never answered during the call";
    int frames = 0;
    ASSERT_TRUE(testing_support::runFramesUntil(
        [&] {
            ++frames;
            return picture != nullptr;
        },
        600));
    EXPECT_GT(frames, 1) << "frames ran while it was read";
    EXPECT_EQ(picture->width(), 5000);
    EXPECT_EQ(picture->height(), 5000);
    EXPECT_NEAR(picture->getPixel32(4900, 2500).r, 207, 3);
}

TEST(FolderGallery, AJpegOverTheBudgetIsScaledByItsDecoderToFit) {
    testing_support::TempDir dir;
    const std::string path = dir.file("huge.jpg");
    ASSERT_TRUE(writeHugeJpeg(path, 20000, 20000));
    services::FolderGallery gallery(dir.path(), std::make_shared<services::ScriptedPicker>());
    // 400 million pixels: a quarter of each side brings it to 25 million, within the 40 million
    // budget (half would still be 100 million).
    const auto full = gallery.loadImageAtPath(path, {});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 5000);
    EXPECT_EQ(full->height(), 5000);
    EXPECT_NEAR(full->getPixel32(100, 2500).r, 40, 4);
    EXPECT_NEAR(full->getPixel32(4900, 2500).r, 200, 4);
    EXPECT_LT(peakResidentMegabytes(), 600) << "400 million RGBA pixels would be 1.6 GB";
}
