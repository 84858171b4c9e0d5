#pragma once
// The renderer's golden images live in tests/engine_render/golden (see support/Golden.h).
#include "support/Golden.h"

namespace render_test {

inline ::testing::AssertionResult matchesGolden(const std::string& name, const engine::Texture& image) {
    return testing_support::matchesGolden(image, "tests/engine_render/golden", name);
}

}  // namespace render_test
