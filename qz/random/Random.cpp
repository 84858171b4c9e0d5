/*
 * Draws random numbers from two kinds of stream: one shared 64-bit generator, and small seeded
 * generators kept per session name. The int, float and string methods all narrow down to
 * randomDouble, which picks the stream, so a seeded session repeats its results only if the same
 * calls come in the same order. All streams live in one state object built on first use.
 */
#include "qz/random/Random.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "qz/random/SeededRandom.h"

namespace QZ {

namespace {

// "def" draws from the system's entropy, unless the run asks for a repeatable stream with the
// setting "random-seed" (scripted sessions and golden images, where pins must land the same).
uint64_t sharedSeed() {
    // The setting is read once, when the shared state is first built, so it must be in place
    // before the first draw. Text that does not start as a number, or a value beyond 64 bits,
    // makes stoull throw and falls through to system entropy.
    if (auto seed = engine::Settings::find("random-seed")) {
        try {
            return std::stoull(*seed);
        } catch (const std::exception&) {
            engine::Log::info("[QZRandom](seed) random-seed is not a whole number: the stream is not repeatable");
        }
    }
    return std::random_device{}();
}

struct RandomState {
    std::mt19937_64 generator{sharedSeed()};
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, Utils::Random::SeededRandom, std::less<>> randomSeeds;
    Utils::Random::RandomWeight weight;
};

RandomState& randomState() {
    static RandomState instance;
    return instance;
}

double sharedDouble() {
    // The top 53 bits as a fraction: every double step of [0, 1), never 1.
    return static_cast<double>(randomState().generator() >> 11) * 0x1.0p-53;
}

}  // namespace

void Random::setSeed(std::string_view pSession, int pSeed) {
    if (pSession == _DEFAULT_SESSION) {
        engine::Log::info("[QZRandom](setSeed) Cannot set seed for default session.");
        return;
    }
    auto& seeds = randomState().randomSeeds;
    auto it = seeds.find(pSession);
    // The 1 is only a placeholder: seed() below sets the real value and applies the zero rule.
    // Seeding a known session again restarts its stream.
    if (it == seeds.end()) it = seeds.emplace(std::string(pSession), Utils::Random::SeededRandom(1)).first;
    it->second.seed(pSeed);
}

double Random::randomDouble(std::string_view pSession) {
    if (pSession == _DEFAULT_SESSION) return sharedDouble();
    auto& seeds = randomState().randomSeeds;
    auto it = seeds.find(pSession);
    if (it != seeds.end()) return static_cast<double>(it->second.random());
    engine::Log::info("[QZRandom](randomDouble) No seed set for session \"" + std::string(pSession) + "\"");
    return sharedDouble();
}

float Random::random(std::string_view pSession) {
    // A double just under 1 can round up to 1.0f in this cast, hence the cap on the next line.
    const auto value = static_cast<float>(randomDouble(pSession));
    return value < 1.0f ? value : Utils::Random::SeededRandom::BELOW_ONE;
}

float Random::randomFloat(float pMin, float pMax, std::string_view pSession) {
    return (pMax - pMin) * random(pSession) + pMin;
}

int Random::randomInt(int pMin, int pMax, std::string_view pSession) {
    // The added 1 makes pMax reachable: for 1 to 6 the range is [1, 7), and a draw of 0.5 gives
    // 4.0, so 4.
    const float drawn = std::floor(randomFloat(static_cast<float>(pMin), static_cast<float>(pMax) + 1.0f, pSession));
    // Float rounding over very wide ranges could land one past either end (or past the int range).
    const double low = std::min(pMin, pMax), high = std::max(pMin, pMax);
    // The clamp works in double because it holds each int exactly, and low and high are sorted
    // because std::clamp needs them in order.
    return static_cast<int>(std::clamp(static_cast<double>(drawn), low, high));
}

std::string Random::randomString(int pLen, std::string_view pChars, std::string_view pSession) {
    if (pChars.empty()) {
        engine::Log::info("[QZRandom](randomString) No characters to draw from.");
        return "";
    }
    std::string text;
    // A negative length reserves nothing and skips the loop, giving an empty string.
    text.reserve(static_cast<size_t>(std::max(pLen, 0)));
    for (int i = 0; i < pLen; ++i)
        text += pChars[static_cast<size_t>(randomInt(0, static_cast<int>(pChars.size()) - 1, pSession))];
    return text;
}

Utils::Random::RandomWeight& Random::weight() { return randomState().weight; }

}  // namespace QZ
