// The recorder's encoder on its own: pictures converted on the caller's thread while its own
// thread encodes and writes, and what reaches the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/render/Texture.h"
#include "services/media/linux/Mp4Encoder.h"
#include "services_media/Probe.h"

using namespace services;

namespace {

RecorderSettings sized(int width, int height) {
    RecorderSettings s;
    s.width = width;
    s.height = height;
    return s;
}

struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("ormaline-encoder-test-" + std::to_string(::getpid()) + ".mp4"))
            .string();
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

// Odd sizes are padded to even with the edge pixels: the padding column and row show the
// picture's last column and row, not the black-green of an unwritten plane.
TEST(Mp4Encoder, ThePaddingOfAnOddSizeRepeatsThePicturesEdge) {
    constexpr int W = 101, H = 57;
    engine::Texture picture(W, H);
    // Left of x = 60 red, right of it blue; the top row (the last one bottom-up) white.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.setPixel32(x, y,
                               y == H - 1 ? engine::Color32{255, 255, 255, 255}
                               : x < 60   ? engine::Color32{255, 0, 0, 255}
                                          : engine::Color32{0, 0, 255, 255});
    ScratchFile file;
    Mp4Encoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(file.path, sized(W, H), error)) << error;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(encoder.writeVideo(picture.pixels().data(), i * 33'333'333LL, error)) << error;
    ASSERT_TRUE(encoder.finish(error)) << error;
    EXPECT_EQ(encoder.videoFrames(), 5);

    const std::string rgb = testing_support::decodeFirstPicture(file.path);
    constexpr int PW = W + 1, PH = H + 1;
    ASSERT_EQ(rgb.size(), static_cast<size_t>(PW * PH * 3));
    auto at = [&](int x, int rowFromTop) {
        return reinterpret_cast<const uint8_t*>(rgb.data()) + (rowFromTop * PW + x) * 3;
    };
    for (int row : {10, 30, 50}) {
        const uint8_t* padding = at(W, row);
        EXPECT_GT(padding[2], 180) << "row " << row << ": the padding column is the edge's blue";
        EXPECT_LT(padding[0], 70) << "row " << row;
        EXPECT_LT(padding[1], 70) << "row " << row;
    }
    // The picture's top row is white, its bottom row red and blue; the padding row below
    // repeats the bottom row.
    EXPECT_GT(at(20, 0)[1], 180) << "the top row is white: rows stay upright";
    EXPECT_GT(at(20, H)[0], 180) << "the padding row is the red of the row above it";
    EXPECT_LT(at(20, H)[1], 70);
    EXPECT_GT(at(90, H)[2], 180) << "and its blue";
}

// A failure on the encoder's own thread (here a disk that is full) reaches the caller: the
// next pictures are refused or the finish fails, each with the reason, never a file reported
// as complete.
TEST(Mp4Encoder, AWriteThatFailsOnTheEncodersThreadFailsTheRecordingWithTheReason) {
    Mp4Encoder encoder;
    std::string error;
    if (!encoder.open("/dev/full", sized(640, 480), error)) {
        EXPECT_NE(error.find("cannot"), std::string::npos) << error;
        return;
    }
    engine::Texture picture(640, 480);
    // Noise, so the packets are large and the file's buffer spills soon.
    uint32_t seed = 1;
    for (auto& byte : picture.pixels()) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    bool refused = false;
    for (int i = 0; i < 120 && !refused; ++i)
        refused = !encoder.writeVideo(picture.pixels().data(), i * 33'333'333LL, error);
    if (refused) {
        EXPECT_NE(error.find("cannot write the file"), std::string::npos) << error;
    }
    std::string finishError;
    EXPECT_FALSE(encoder.finish(finishError));
    EXPECT_FALSE(finishError.empty());
    std::string late;
    EXPECT_FALSE(encoder.writeVideo(picture.pixels().data(), 5'000'000'000LL, late))
        << "nothing is taken after the end";
}
