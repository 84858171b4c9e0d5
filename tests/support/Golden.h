#pragma once
// Golden-image comparison for every test program. A reference lives in a folder of the source
// tree as NAME.png and is written, instead of compared, when ORMALINE_UPDATE_GOLDEN=1 (look at
// it before committing). A render matches within a tolerance that absorbs rasteriser differences
// between driver versions (a few edge pixels, small colour rounding), not a wrong picture; on a
// mismatch this run's picture is kept in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"

namespace testing_support {

// The screen's pixels as the last frame left them; nullptr when they cannot be read back.
inline std::shared_ptr<engine::Texture> readScreen(int width, int height) {
    auto pixels = std::make_shared<engine::Texture>(width, height);
    if (!engine::Graphics::readPixels(*pixels, 0, 0, width, height)) return nullptr;
    return pixels;
}

struct GoldenTolerance {
    double meanDifference = 1.5;  // average over every channel of every pixel, 0..255
    int channelDifference = 40;   // a pixel is off when any channel differs by more
    double offShare = 0.005;      // share of pixels that may be off
};

// folder: relative to the source tree, e.g. "tests/world_golden/golden".
inline ::testing::AssertionResult matchesGolden(const engine::Texture& image, const std::string& folder,
                                                const std::string& name, GoldenTolerance tolerance = {}) {
    const std::filesystem::path dir = std::filesystem::path(ORMALINE_SOURCE_DIR) / folder;
    const std::string path = (dir / (name + ".png")).string();
    if (const char* update = std::getenv("ORMALINE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(dir);
        if (!engine::saveImageFile(image, path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "golden image written: " << path;
    }
    auto golden = engine::loadImageFile(path);
    if (!golden)
        return ::testing::AssertionFailure()
               << "no golden image " << path << " (run once with ORMALINE_UPDATE_GOLDEN=1 to make it)";
    if (golden->width() != image.width() || golden->height() != image.height())
        return ::testing::AssertionFailure() << name << ": size " << image.width() << " x " << image.height()
                                             << ", golden " << golden->width() << " x " << golden->height();
    long total = 0;
    long off = 0;
    const auto& a = image.pixels();
    const auto& b = golden->pixels();
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(a[i + c]) - int(b[i + c]));
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > tolerance.channelDifference) ++off;
    }
    const double pixels = static_cast<double>(image.width()) * image.height();
    const double mean = static_cast<double>(total) / (pixels * 3.0);
    if (mean > tolerance.meanDifference || static_cast<double>(off) / pixels > tolerance.offShare) {
        const std::string saved = (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
        engine::saveImageFile(image, saved);
        return ::testing::AssertionFailure()
               << name << ": mean difference " << mean << ", " << off << " pixels off by more than "
               << tolerance.channelDifference << "; this run's picture is " << saved;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
