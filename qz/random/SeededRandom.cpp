#include "qz/random/SeededRandom.h"

namespace QZ::Utils::Random {

int32_t SeededRandom::_randomInt() {
    // The product wraps to its low 32 bits, read as a signed number (unsigned arithmetic keeps
    // the wrap defined).
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(_seed) * 16807u);
    // Truncating remainder: r has the sign of the product and may be negative.
    const int32_t r = product % 2147483647;
    _seed = r == 0 ? 1 : r;
    // The mask is taken before the zero replacement, so a zero step yields 0.
    return r & 0x3FFFFFFF;
}

float SeededRandom::random() {
    // 2^-30 is exact in a float; the float conversion may round the largest 30-bit values up to
    // 2^30, which would make 1.0.
    const float value = static_cast<float>(_randomInt()) * 9.313226e-10f;
    return value < 1.0f ? value : BELOW_ONE;
}

}  // namespace QZ::Utils::Random
