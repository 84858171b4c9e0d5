/*
 * Groups pins in one pass over their order: a pin joins a group leader it mostly overlaps, or
 * becomes a leader itself. Only leaders enter the hash grid, so groups do not grow in chains from
 * member to member. levelsUntilParted repeats the grouping at growing zooms.
 */
#include "world/MapPinGroups.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// The mask keeps a negative cy from spreading its sign bits over cx in the upper half.
std::int64_t cellKey(long long cx, long long cy) { return (static_cast<std::int64_t>(cx) << 32) ^ (cy & 0xffffffffLL); }

}  // namespace

size_t MapPinGroups::groupCount() const {
    size_t n = 0;
    for (size_t i = 0; i < leader.size(); ++i) n += leader[i] == i;
    return n;
}

bool pinsOverlapMostly(glm::dvec2 a, glm::dvec2 b, double pinSize) {
    // With pins of size 10, offsets of 3 and 2 leave 7 x 8 = 56, over half of 100; offsets of 3
    // and 3 leave 49 and do not count. The sign tests matter because two negative sides would
    // multiply to a positive area.
    const double w = pinSize - std::abs(a.x - b.x), h = pinSize - std::abs(a.y - b.y);
    return w > 0 && h > 0 && w * h > 0.5 * pinSize * pinSize;
}

MapPinGroups groupPins(const std::vector<glm::dvec2>& positions, double pinSize) {
    MapPinGroups out;
    out.leader.resize(positions.size());
    out.size.assign(positions.size(), 0);
    // Written this way round so that NaN also lands here; every pin then stands alone.
    if (!(pinSize > 0)) {
        for (size_t i = 0; i < positions.size(); ++i) out.leader[i] = i, out.size[i] = 1;
        return out;
    }
    // A leader's cell; a pin that overlaps one mostly lies within a pin's size of it, so in
    // the same cell or a neighbouring one.
    std::unordered_map<std::int64_t, std::vector<size_t>> leaders;
    leaders.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const glm::dvec2 p = positions[i];
        const long long cx = static_cast<long long>(std::floor(p.x / pinSize));
        const long long cy = static_cast<long long>(std::floor(p.y / pinSize));
        // Leading itself doubles as "no group found yet", which the loop conditions test.
        size_t joined = i;
        for (long long dy = -1; dy <= 1 && joined == i; ++dy)
            for (long long dx = -1; dx <= 1 && joined == i; ++dx) {
                auto cell = leaders.find(cellKey(cx + dx, cy + dy));
                if (cell == leaders.end()) continue;
                for (size_t l : cell->second) {
                    ++out.comparisons;
                    if (pinsOverlapMostly(positions[l], p, pinSize)) {
                        joined = l;
                        break;
                    }
                }
            }
        out.leader[i] = joined;
        ++out.size[joined];
        if (joined == i) leaders[cellKey(cx, cy)].push_back(i);
    }
    return out;
}

int levelsUntilParted(const std::vector<glm::vec2>& offsets, float pinSize, int maxLevels) {
    for (int levels = 1; levels <= maxLevels; ++levels) {
        // Offsets double with each level while the pin keeps its size. For size 10 and an offset
        // of 2 along x, level 1 leaves 6 x 10 = 60, still joined; level 2 leaves 2 x 10 = 20, so
        // the answer is 2.
        const double scale = std::exp2(static_cast<double>(levels));
        std::vector<glm::dvec2> scaled{glm::dvec2(0)};
        for (const glm::vec2& o : offsets) scaled.push_back(glm::dvec2(o) * scale);
        if (groupPins(scaled, pinSize).groupCount() == scaled.size()) return levels;
    }
    return maxLevels + 1;
}
