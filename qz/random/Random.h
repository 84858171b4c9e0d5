#pragma once
// The library's one entry point for random numbers. Every call names a random session: the
// default session "def" draws from one shared general-purpose generator; any other session can
// be given a seed of its own (setSeed) so that a feature repeats the same numbers. Main thread
// only.
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "qz/random/RandomWeight.h"
#include "qz/utils/ManagedArray.h"

namespace QZ {

class Random {
public:
    Random() = delete;

    static constexpr std::string_view _DEFAULT_SESSION = "def";
    static constexpr std::string_view _DEFAULT_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // Gives a session its own seeded stream (a seed of 0 means 1); refused for "def".
    static void setSeed(std::string_view pSession, int pSeed);

    // [0, 1). A session that was never seeded logs and draws from the shared generator.
    static double randomDouble(std::string_view pSession = _DEFAULT_SESSION);
    // randomDouble as a float, kept below 1.
    static float random(std::string_view pSession = _DEFAULT_SESSION);
    // [pMin, pMax).
    static float randomFloat(float pMin, float pMax, std::string_view pSession = _DEFAULT_SESSION);
    // pMin .. pMax, both included.
    static int randomInt(int pMin, int pMax, std::string_view pSession = _DEFAULT_SESSION);
    // pLen characters drawn from pChars; "" (and a log line) for an empty alphabet.
    static std::string randomString(int pLen, std::string_view pChars = _DEFAULT_CHARS,
                                    std::string_view pSession = _DEFAULT_SESSION);

    // One element of a list, an array or a ManagedArray. An empty container logs and gives a
    // default value.
    template <class Container> static auto randomObject(const Container& pList) {
        return randomObject(_DEFAULT_SESSION, pList);
    }
    template <class Container> static auto randomObject(std::string_view pSession, const Container& pList) {
        using Element = std::remove_cvref_t<decltype(*std::begin(pList))>;
        const auto count = static_cast<int>(std::distance(std::begin(pList), std::end(pList)));
        if (count == 0) {
            engine::Log::info("[QZRandom](randomObject) The list is empty.");
            return Element{};
        }
        auto it = std::begin(pList);
        std::advance(it, randomInt(0, count - 1, pSession));
        return Element(*it);
    }

    // The shared weighted-pick lists.
    static Utils::Random::RandomWeight& weight();
};

}  // namespace QZ
