#pragma once
// Golden-image comparison. References live in tests/engine_render/golden/NAME.png (or the folder a
// test program names, relative to the source tree) and are made
// once by running the tests with ORMALINE_UPDATE_GOLDEN=1; otherwise a render must match its
// reference within a tolerance that absorbs rasteriser differences between driver versions
// (a few edge pixels, small colour rounding), not a wrong picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"

namespace render_test {

inline std::string goldenPath(const std::string& name, const std::string& folder = "tests/engine_render/golden") {
    return std::string(ORMALINE_SOURCE_DIR) + "/" + folder + "/" + name + ".png";
}

inline ::testing::AssertionResult matchesGolden(const std::string& name, const engine::Texture& image,
                                                const std::string& folder = "tests/engine_render/golden") {
    const std::string path = goldenPath(name, folder);
    if (const char* update = std::getenv("ORMALINE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        if (!engine::saveImageFile(image, path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "golden image written: " << path;
    }
    auto golden = engine::loadImageFile(path);
    if (!golden)
        return ::testing::AssertionFailure() << "no golden image " << path
                                             << " (run once with ORMALINE_UPDATE_GOLDEN=1 to make it)";
    if (golden->width() != image.width() || golden->height() != image.height())
        return ::testing::AssertionFailure() << "size " << image.width() << " x " << image.height() << ", golden "
                                             << golden->width() << " x " << golden->height();
    long total = 0;
    int far = 0;
    const auto& a = image.pixels();
    const auto& b = golden->pixels();
    for (size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(a[i + c]) - int(b[i + c]));
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > 40) ++far;
    }
    const int pixels = image.width() * image.height();
    const double mean = static_cast<double>(total) / (pixels * 3.0);
    const double farShare = static_cast<double>(far) / pixels;
    if (mean > 1.5 || farShare > 0.005) {
        engine::saveImageFile(image, ::testing::TempDir() + name + ".actual.png");
        return ::testing::AssertionFailure() << name << ": mean difference " << mean << ", " << far
                                             << " pixels far off (" << farShare * 100 << "%); the render is in "
                                             << ::testing::TempDir() << name << ".actual.png";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace render_test
