#pragma once
// A repeatable stream of numbers from a seed: the multiplicative step seed × 16807 remainder
// 2^31 − 1, in wrapping 32-bit signed arithmetic, so the same seed always gives the same
// sequence on every device.
#include <cstdint>

namespace QZ::Utils::Random {

class SeededRandom {
public:
    // The seed is stored as given (0 included); only writing `seed` replaces 0 by 1.
    explicit SeededRandom(int32_t pSeed = 1) : _seed(pSeed) {}

    int32_t seed() const { return _seed; }
    void seed(int32_t pSeed) { _seed = pSeed == 0 ? 1 : pSeed; }

    // The next value in [0, 1).
    float random();
    // The next raw value, 0 .. 2^30 − 1.
    int32_t _randomInt();

    // The largest float below 1: where values that would round up to 1 are kept.
    static constexpr float BELOW_ONE = 0.99999994f;

private:
    int32_t _seed;
};

}  // namespace QZ::Utils::Random
