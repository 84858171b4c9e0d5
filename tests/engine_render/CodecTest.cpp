// PNG and JPEG: round trips, the sample photos, downscaling on decode, EXIF orientation, and
// files that are broken or lie about their size.
#include <gmock/gmock.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResize.h"
#include "engine/storage/DurableFile.h"
#include "support/TempDir.h"

namespace {

using namespace engine;

// The build has to define this macro as a string. Callers append "/" and the file name themselves,
// so the value goes without a trailing slash.
const std::string MEDIA = ORMALINE_TEST_DATA;

// Fills every byte from a generator with a fixed seed, so the same arguments give the same picture
// on each run. Random bytes hardly compress, which the truncation and damage cases below rely on:
// a cut or a flipped byte in the middle of the encoded file lands in pixel data and not in a
// header.
std::shared_ptr<Texture> noise(int w, int h, bool opaque, unsigned seed = 7) {
    auto t = std::make_shared<Texture>(w, h);
    std::mt19937 random(seed);
    for (auto& byte : t->pixels()) byte = static_cast<uint8_t>(random());
    // Only the alpha bytes are overwritten, every fourth one starting at index 3; the colours stay
    // random.
    if (opaque)
        for (size_t i = 3; i < t->pixels().size(); i += 4) t->pixels()[i] = 255;
    return t;
}

// Columns below w / 2 take the left colour. With an odd width the middle column goes to the right:
// for w = 5, columns 0 and 1 are left and 2 to 4 are right.
std::shared_ptr<Texture> halves(int w, int h, Color32 left, Color32 right) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->setPixel32(x, y, x < w / 2 ? left : right);
    return t;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. Both textures must have the same
// size and four bytes a pixel, since the loop runs over the bytes of the first and indexes the
// second alike. Identical colours give a mean error of 0 and so an infinite result.
double psnr(const Texture& a, const Texture& b) {
    double squared = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        // Alpha is skipped: equal alpha bytes would water down the colour error.
        if (i % 4 == 3) continue;
        const double d = double(a.pixels()[i]) - double(b.pixels()[i]);
        squared += d * d;
    }
    // The mean is over colour values alone: a 600 x 400 picture has 960000 bytes, of which 720000
    // count.
    const double mse = squared / (a.pixels().size() / 4 * 3);
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Joins the captured lines for failure messages, so a missing reason shows what was logged
// instead.
std::string allLines(const CaptureLogSink& log) {
    std::string text;
    for (const auto& line : log.lines()) text += line.text + "\n";
    return text;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed read marks the test as
    // failed and the caller still goes on with the bytes it gets.
    EXPECT_TRUE(readFileBytes(path, bytes)) << path;
    return bytes;
}

TEST(PngRoundTrip, IsLosslessForEveryKindOfTexture) {
    // 33 x 17 is odd both ways and x * 7, y * 13 and x ^ y all stay below 256, so each channel has
    // its own pattern and a swap of channels or rows would show. The expected bytes are read from
    // the texture itself, so whatever it stores for the alpha of 0 passed here must come back.
    auto rgb = std::make_shared<Texture>(33, 17, TextureFormat::RGB24);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) rgb->setPixel32(x, y, {uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y), 0});
    const std::pair<const char*, std::shared_ptr<Texture>> textures[] = {{"alpha noise", noise(61, 37, false)},
                                                                         {"opaque noise", noise(64, 64, true)},
                                                                         {"rgb24", rgb},
                                                                         {"one pixel", noise(1, 1, false)}};
    for (const auto& [name, texture] : textures) {
        // The options may change how the file is packed but not the pixels, so both sets have to
        // pass the same exact comparison.
        for (const PngEncodeOptions& options : {PngEncodeOptions{}, PngEncodeOptions::libpngDefaults()}) {
            const auto bytes = encodePng(*texture, options);
            ASSERT_FALSE(bytes.empty()) << name;
            EXPECT_EQ(detectImageFormat(bytes), ImageFormat::Png);
            auto back = decodeImage(bytes);
            ASSERT_TRUE(back) << name;
            EXPECT_EQ(back->width(), texture->width());
            EXPECT_EQ(back->height(), texture->height());
            EXPECT_EQ(back->pixels(), texture->pixels()) << name << ": rows or channels changed";
        }
    }
}

TEST(JpegRoundTrip, StaysCloseToTheSamplePhotoAndQualityCounts) {
    auto photo = loadImageFile(MEDIA + "/coffee.png");
    ASSERT_TRUE(photo);
    const auto good = encodeJpeg(*photo, 90), poor = encodeJpeg(*photo, 30);
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(detectImageFormat(good), ImageFormat::Jpeg);
    EXPECT_LT(poor.size(), good.size());
    auto goodBack = decodeImage(good), poorBack = decodeImage(poor);
    ASSERT_TRUE(goodBack && poorBack);
    EXPECT_EQ(goodBack->width(), 600);
    EXPECT_EQ(goodBack->height(), 400);
    // 35 dB is a mean squared error of about 20.6, or roughly 4.5 levels per colour value.
    EXPECT_GT(psnr(*photo, *goodBack), 35.0);
    EXPECT_LT(psnr(*photo, *poorBack), psnr(*photo, *goodBack));
    // JPEG has no alpha channel, so the decoder has to fill it in as opaque.
    EXPECT_EQ(goodBack->getPixel32(10, 10).a, 255);
    // Rows keep their order: the bottom-left corner of the photo stays bottom-left.
    EXPECT_LT(std::abs(goodBack->getPixel32(5, 5).r - photo->getPixel32(5, 5).r), 12);
}

struct SampleCase {
    const char* file;
    int width, height;
};

class SharedMediaSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SharedMediaSamples, DecodeAtTheirSizeAndFitAMaximum) {
    const SampleCase& c = GetParam();
    auto full = loadImageFile(MEDIA + "/" + c.file);
    ASSERT_TRUE(full) << c.file;
    EXPECT_EQ(full->width(), c.width);
    EXPECT_EQ(full->height(), c.height);
    // The name is the file name without folder or extension: "coffee.png" becomes "coffee".
    EXPECT_EQ(full->name, std::filesystem::path(c.file).stem().string());

    // Downscaled on decode: fits 150 on its longest side, keeps the aspect ratio and the picture.
    auto small = loadImageFile(MEDIA + "/" + c.file, {.maxSize = 150});
    ASSERT_TRUE(small);
    int w = 0, h = 0;
    // For coffee.png, 600 x 400 becomes 150 x 100. The longest side comes out at exactly 150
    // because every sample is larger than that; a smaller picture would keep its size.
    fitInside(c.width, c.height, 150, w, h);
    EXPECT_EQ(small->width(), w);
    EXPECT_EQ(small->height(), h);
    EXPECT_EQ(std::max(w, h), 150);
    const auto reference = downscaleRgba(full->pixels(), c.width, c.height, w, h);
    double total = 0;
    // Mean absolute difference per byte, alpha included. The shrunken decode is compared with a
    // full decode that is averaged down afterwards, and the two need only be close, not equal.
    for (size_t i = 0; i < reference.size(); ++i) total += std::abs(int(reference[i]) - int(small->pixels()[i]));
    EXPECT_LT(total / reference.size(), 4.0) << "the downscaled picture differs from the full one";
}

INSTANTIATE_TEST_SUITE_P(Photos, SharedMediaSamples,
                         ::testing::Values(SampleCase{"coffee.png", 600, 400}, SampleCase{"chelsea.png", 451, 300},
                                           SampleCase{"astronaut.png", 512, 512},
                                           SampleCase{"motorcycle_left.png", 741, 500},
                                           SampleCase{"rocket.jpg", 640, 427},
                                           SampleCase{"hubble_deep_field.jpg", 1000, 872}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "coffee.png" becomes "coffee_png". The cast matters
                             // because std::isalnum is undefined for negative char values.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// maxSize is a ceiling and not a target: 40 x 20 already fits in 100 and must not be enlarged.
TEST(Decode, MaximumSizeLeavesSmallerImagesAlone) {
    auto t = decodeImage(encodePng(*noise(40, 20, true)), {.maxSize = 100});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 40);
}

TEST(Decode, APngHeaderGivesTheSizeAndAnythingElseGivesNone) {
    const auto png = encodePng(*noise(300, 7, true));
    int w = 0, h = 0;
    // 24 bytes are just enough: 8 of signature, 4 of chunk length, 4 of chunk type, then 4 each
    // for width and height.
    ASSERT_TRUE(pngHeaderSize({png.begin(), png.begin() + 24}, w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);
    auto zeroWidth = png;
    // Bytes 16 to 19 are the width; a width of 0 is refused although the rest of the header is
    // intact.
    std::fill(zeroWidth.begin() + 16, zeroWidth.begin() + 20, 0);
    auto notIhdr = png;
    // Byte 12 is the first letter of the chunk type, so the size fields are still there but no
    // longer belong to an IHDR.
    notIhdr[12] = 'X';
    for (const auto& bad :
         {std::vector<uint8_t>(png.begin(), png.begin() + 23), zeroWidth, notIhdr, encodeJpeg(*noise(8, 8, true))}) {
        // Reset for each input, so that a value written by an earlier call cannot hide a change
        // made by this one.
        w = h = -1;
        EXPECT_FALSE(pngHeaderSize(bad, w, h));
        EXPECT_EQ(w, -1) << "left as it was";
    }
}

// A JPEG with an EXIF APP1 segment carrying only the orientation tag.
std::vector<uint8_t> withOrientation(std::vector<uint8_t> jpeg, int orientation, bool littleEndian) {
    // Both variants are 26 bytes: an 8-byte header whose offset points at byte 8, a count of one
    // entry, the 12-byte entry (tag 0x0112, type 3, count 1, value) and 4 zero bytes that end the
    // directory. The value is a 16-bit number at the start of a 4-byte field, so the orientation
    // is the first byte there in little-endian order and the second in big-endian.
    std::vector<uint8_t> tiff =
        littleEndian
            ? std::vector<
                  uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation),
                           0,   0,   0,  0, 0, 0, 0}
            : std::vector<uint8_t>{'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                                   0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, uint8_t(orientation),
                                   0,    0,    0, 0,  0, 0};
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The stored length counts its own two bytes but not the FF E1 marker: 10 + 26 bytes make a
    // segment of 36, so 34 is written, high byte first in both variants.
    const size_t length = segment.size() - 2;
    segment[2] = uint8_t(length >> 8);
    segment[3] = uint8_t(length & 0xFF);
    // Offset 2 is right behind the start-of-image marker, ahead of every other segment.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

struct OrientationCase {
    int orientation;
    bool littleEndian;
    int width, height;
    // Sample points sit well inside each half, away from the edge between the colours where JPEG
    // smears one into the other.
    glm::ivec2 redAt, blueAt;  // texture pixels, bottom-left origin
};

class ExifOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(ExifOrientation, TurnsThePictureUpright) {
    // 32 x 16: red on the left, blue on the right.
    const auto jpeg = encodeJpeg(*halves(32, 16, {255, 0, 0, 255}, {0, 0, 255, 255}), 95);
    const OrientationCase& c = GetParam();
    auto t = decodeImage(withOrientation(jpeg, c.orientation, c.littleEndian));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), c.width);
    EXPECT_EQ(t->height(), c.height);
    // JPEG does not give back exactly 255, so a strong red or blue is enough.
    EXPECT_GT(t->getPixel32(c.redAt.x, c.redAt.y).r, 200);
    EXPECT_GT(t->getPixel32(c.blueAt.x, c.blueAt.y).b, 200);
}

// For orientation 6 the stored left side ends up on top: red moves from (4, 8) in 32 x 16 to (8,
// 28) in 16 x 32, a high y being near the top. 6 and 8 swap width and height, 2 and 3 keep them.
INSTANTIATE_TEST_SUITE_P(
    Tags, ExifOrientation,
    ::testing::Values(OrientationCase{1, true, 32, 16, {4, 8}, {28, 8}},
                      OrientationCase{2, false, 32, 16, {28, 8}, {4, 8}},  // mirrored
                      OrientationCase{3, true, 32, 16, {28, 8}, {4, 8}},   // upside down
                      OrientationCase{6, false, 16, 32, {8, 28}, {8, 4}},  // turned a quarter clockwise
                      OrientationCase{8, true, 16, 32, {8, 4}, {8, 28}}),  // a quarter the other way
    [](const auto& info) {
        return "Orientation" + std::to_string(info.param.orientation) +
               (info.param.littleEndian ? "Intel" : "Motorola");
    });

// PNG with its IHDR size replaced (CRC fixed, so only the size lies).
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    auto bytes = encodePng(*noise(4, 4, true));
    auto put = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian: 6000 is 0x1770 and is written as 00 00 17 70.
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and is stored
    // right behind them at 29. It has to be computed after both sizes are in place, or the file
    // would be refused for its checksum and never reach the size checks.
    put(29, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data() + 12, 17)));
    return bytes;
}

// JPEG with its frame header size replaced.
std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height) {
    auto bytes = encodeJpeg(*noise(16, 16, true), 80);
    // Looks for the first baseline (C0) or progressive (C2) frame marker, starting behind the two
    // bytes of the start-of-image marker. The limit on i keeps the last write, at i + 8, inside
    // the buffer.
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // Behind the marker come two bytes of length and one of precision, so the height is at
            // 5 and the width at 7, height first. 4000 is written as 0F A0.
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            break;
        }
    return bytes;
}

struct BadCase {
    const char* name;
    // A function and not the bytes themselves: the suite is set up before any test runs, while the
    // files have to be read and encoded inside a running test, where the EXPECT in fileBytes can
    // report.
    std::function<std::vector<uint8_t>()> bytes;
    const char* reason;
    // The default lets most cases leave the options out.
    DecodeOptions options = {};
};

class BadImages : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadImages, FailWithAReasonAndNoTexture) {
    auto log = CaptureLogSink::attach();
    EXPECT_EQ(decodeImage(GetParam().bytes(), GetParam().options), nullptr);
    // One failure gives exactly one line, so the reason checked next comes from that same message.
    EXPECT_EQ(log->count("Cannot decode image: "), 1u);
    EXPECT_TRUE(log->contains(GetParam().reason)) << allLines(*log);
}

// Each reason belongs to a different check, so the inputs must get past the earlier ones. 100000 x
// 100000 exceeds the budget of 40000000 pixels, while 6000 x 6000 is 36000000 and stays under it,
// so that file is refused for holding too little data instead. 100 x 100 is 10000 pixels, over the
// budget of 5000 set for that case.
INSTANTIATE_TEST_SUITE_P(
    Files, BadImages,
    ::testing::Values(
        BadCase{"SharedMediaTruncatedJpeg", [] { return fileBytes(MEDIA + "/truncated.jpg"); },
                "Premature end of JPEG file"},
        BadCase{"JpegCutInHalf",
                [] {
                    auto b = encodeJpeg(*noise(64, 64, true), 90);
                    b.resize(b.size() / 2);
                    return b;
                },
                "corrupt JPEG data"},
        BadCase{"JpegHeaderOnly",
                [] {
                    // Enough to be recognised as a JPEG, but nothing of a header follows.
                    return std::vector<uint8_t>{0xFF, 0xD8, 0xFF};
                },
                "corrupt JPEG header"},
        BadCase{"JpegClaimingMoreThanItHolds", [] { return jpegClaiming(4000, 3000); },
                "claims 4000 x 3000 pixels but holds only"},
        BadCase{"PngCutShort",
                [] {
                    auto b = encodePng(*noise(64, 64, false));
                    b.resize(b.size() * 2 / 3);
                    return b;
                },
                "truncated"},
        BadCase{"PngWithADamagedPixelChunk",
                [] {
                    auto b = encodePng(*noise(64, 64, false));
                    // The flipped bits fall in the compressed noise, so the length is right and
                    // only the content is wrong.
                    b[b.size() / 2] ^= 0x5A;
                    return b;
                },
                "corrupt PNG data"},
        BadCase{"PngOverThePixelBudget", [] { return pngClaiming(100000, 100000); }, "over the budget of 40000000"},
        BadCase{"PngClaimingMoreThanItHolds", [] { return pngClaiming(6000, 6000); },
                "claims 6000 x 6000 pixels but holds only"},
        BadCase{"SmallBudget", [] { return encodePng(*noise(100, 100, true)); }, "over the budget of 5000",
                DecodeOptions{.maxSize = 0, .pixelBudget = 5000}},
        BadCase{"Empty", [] { return std::vector<uint8_t>{}; }, "no data"},
        BadCase{"NotAnImage", [] { return std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}; },
                "neither a PNG nor a JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFiles, SharedMediaTruncatedJpegLogsItsPath) {
    auto log = CaptureLogSink::attach();
    EXPECT_EQ(loadImageFile(MEDIA + "/truncated.jpg"), nullptr);
    EXPECT_TRUE(log->contains("Cannot load image \"" + MEDIA +
                              "/truncated.jpg\": corrupt JPEG header: Premature end of JPEG file"))
        << allLines(*log);
    // The path and the decoder's reason share one line; the decoder must not log a second one of
    // its own.
    EXPECT_EQ(log->lines().size(), 1u);
}

TEST(ImageFiles, SaveAndLoadByExtensionAndRefuseWhatCannotBeDone) {
    auto log = CaptureLogSink::attach();
    testing_support::TempDir dir;
    auto picture = halves(20, 10, {255, 0, 0, 255}, {0, 255, 0, 255});
    ASSERT_TRUE(saveImageFile(*picture, dir.file("a.png")));
    // The extension counts in upper case too.
    ASSERT_TRUE(saveImageFile(*picture, dir.file("b.JPG")));
    // Only the PNG can be compared byte for byte; for the lossy JPEG the format is checked
    // instead.
    EXPECT_EQ(loadImageFile(dir.file("a.png"))->pixels(), picture->pixels());
    EXPECT_EQ(detectImageFormat(fileBytes(dir.file("b.JPG"))), ImageFormat::Jpeg);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(engine::isUnfinishedWrite(entry.path().filename().string())) << "no temporary file left";

    EXPECT_FALSE(saveImageFile(*picture, dir.file("c.gif")));
    EXPECT_TRUE(log->contains("unknown extension"));
    // Saving does not create missing folders; it fails and logs the whole path.
    EXPECT_FALSE(saveImageFile(*picture, dir.file("missing/folder/d.png")));
    EXPECT_TRUE(log->contains("Cannot write \"" + dir.file("missing/folder/d.png") + "\""));
    EXPECT_EQ(loadImageFile(dir.file("nothing.png")), nullptr);
    EXPECT_TRUE(log->contains("Cannot load image \"" + dir.file("nothing.png") + "\""));
    // Without pixels there is nothing to encode: both encoders return no bytes and log why.
    Texture empty(0, 0);
    EXPECT_TRUE(encodePng(empty).empty());
    EXPECT_TRUE(encodeJpeg(empty).empty());
    EXPECT_TRUE(log->contains("the texture has no pixels"));
}

TEST(ImageResize, FitsInsideAndAveragesWhatItCovers) {
    struct Fit {
        int w, h, max, outW, outH;
    };
    // 427 * 100 / 640 is 66.7 and rounds to 67. 50 x 30 is not enlarged, a maximum of 0 means no
    // limit, and 1000 x 1 would shrink to a height of 0.01 but keeps at least 1.
    for (const Fit& f : {Fit{640, 427, 100, 100, 67}, Fit{427, 640, 100, 67, 100}, Fit{50, 30, 100, 50, 30},
                         Fit{50, 30, 0, 50, 30}, Fit{1000, 1, 10, 10, 1}}) {
        int w = 0, h = 0;
        fitInside(f.w, f.h, f.max, w, h);
        EXPECT_EQ(w, f.outW) << f.w << "x" << f.h << " in " << f.max;
        EXPECT_EQ(h, f.outH) << f.w << "x" << f.h << " in " << f.max;
    }
    // 3 pixels into 2: each output takes one whole pixel and half of the middle one.
    const std::vector<uint8_t> row = {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180};
    const auto two = downscaleRgba(row, 3, 1, 2, 1);
    // Each output covers 1.5 pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5 = 150. Index
    // 4 is the first channel of the second pixel.
    EXPECT_EQ(two[0], 30);
    EXPECT_EQ(two[4], 150);
    // 2 x 2 into 1: the plain average.
    const std::vector<uint8_t> square = {0, 10, 20, 255, 100, 10, 20, 255, 0, 10, 20, 255, 100, 10, 20, 255};
    EXPECT_EQ(downscaleRgba(square, 2, 2, 1, 1), (std::vector<uint8_t>{50, 10, 20, 255}));
}

// Halving (each step of a mip chain) is every output pixel's 2 x 2 block averaged and rounded
// half up, as the weighted passes give it, bytes alike for every value a byte holds; sizes
// that are not halves go on being averaged by coverage.
TEST(ImageResize, HalvingAveragesEachBlockAsCoverageDoes) {
    std::mt19937 random(7);
    // All sides are even, so w / 2 and h / 2 are exact halves; a side of 2 takes the output down
    // to a single column or row.
    for (const auto& size : std::vector<std::pair<int, int>>{{2, 2}, {192, 192}, {6, 4}, {2, 384}, {10, 2}}) {
        const int w = size.first, h = size.second;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (auto& p : pixels) p = static_cast<uint8_t>(random() % 256);
        // The extremes too, where rounding a quarter up meets the top of a byte.
        std::fill_n(pixels.begin(), 8, uint8_t{255});
        // The first two pixels of row 1 lie under those of row 0, so the first block holds two
        // 255s and two 254s. Its mean of 254.5 has to round up to 255 and not wrap to 0.
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(w) * 4, 8, uint8_t{254});
        const auto half = downscaleRgba(pixels, w, h, w / 2, h / 2);
        ASSERT_EQ(half.size(), static_cast<size_t>(w / 2) * (h / 2) * 4);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                for (int c = 0; c < 4; ++c) {
                    const auto at = [&](int px, int py) { return pixels[(static_cast<size_t>(py) * w + px) * 4 + c]; };
                    const double mean =
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) /
                        4.0;
                    // std::lround rounds halves away from zero, which for these non-negative means
                    // is half up.
                    ASSERT_EQ(half[(static_cast<size_t>(y) * (w / 2) + x) * 4 + c], std::lround(mean))
                        << w << " x " << h << " at " << x << ", " << y;
                }
    }
    // 4 into 3 is no halving: the middle output still takes two thirds of each pixel it covers.
    const std::vector<uint8_t> row = {0, 0, 0, 0, 120, 120, 120, 120, 240, 240, 240, 240, 60, 60, 60, 60};
    // Each output covers 4/3 of a pixel, the middle one from 1.33 to 2.67: (120 * 2/3 + 240 * 2/3)
    // / (4/3) = 180.
    EXPECT_EQ(downscaleRgba(row, 4, 1, 3, 1)[4], 180);
}

}  // namespace
