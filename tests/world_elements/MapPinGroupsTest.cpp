// Pins that would cover each other drawn as one: which ones, in linear work, and how far in a
// group parts.
#include <gtest/gtest.h>

#include "world/MapPinGroups.h"

TEST(MapPinGroups, PinsCoveringMoreThanHalfOfEachOtherAreOneGroupLedByTheFirst) {
    struct Case {
        const char* name;
        glm::dvec2 offset;
        bool together;
    };
    // Squares of side 10: (10 - dx)(10 - dy) > 50.
    const Case cases[] = {{"same spot", {0, 0}, true},       {"4 across", {4, 0}, true}, {"5 across", {5, 0}, false},
                          {"3 and 2", {3, 2}, true},         {"3 and 3", {3, 3}, false}, {"far", {25, -40}, false},
                          {"left and up", {-4.5, 0.2}, true}};
    for (const Case& c : cases) {
        const MapPinGroups g = groupPins({{100, 100}, glm::dvec2(100, 100) + c.offset}, 10);
        EXPECT_EQ(g.leader[1] == 0, c.together) << c.name;
        EXPECT_EQ(g.groupCount(), c.together ? 1u : 2u) << c.name;
        EXPECT_EQ(g.size[0], c.together ? 2u : 1u) << c.name;
        EXPECT_EQ(pinsOverlapMostly({0, 0}, c.offset, 10), c.together) << c.name;
    }
}

TEST(MapPinGroups, TheWorkGrowsWithThePinsNotWithTheirSquare) {
    // Every pin at one spot, and a dense field where each pin has neighbours in every cell.
    for (const size_t n : {1000u, 20000u}) {
        std::vector<glm::dvec2> spot(n, glm::dvec2(5, 5));
        const MapPinGroups one = groupPins(spot, 7);
        EXPECT_EQ(one.groupCount(), 1u);
        EXPECT_EQ(one.size[0], n);
        EXPECT_LE(one.comparisons, n);

        std::vector<glm::dvec2> field;
        for (size_t i = 0; i < n; ++i)
            field.emplace_back(static_cast<double>(i % 100) * 2.0, static_cast<double>(i / 100) * 2.0);
        const MapPinGroups g = groupPins(field, 7);
        EXPECT_LE(g.comparisons, 30 * n) << n << " pins";
        size_t total = 0;
        for (size_t i = 0; i < n; ++i) total += g.size[i];
        EXPECT_EQ(total, n);
    }
}

TEST(MapPinGroups, AGroupPartsAtTheFirstLevelWhereEachOfItsPinsStandsAlone) {
    EXPECT_EQ(levelsUntilParted({{3, 0}}, 7, 4), 1);             // 6 apart at the next level: parted
    EXPECT_EQ(levelsUntilParted({{1, 0.5f}}, 7, 4), 2);          // 4 by 2 apart two levels in
    EXPECT_EQ(levelsUntilParted({{3, 0}, {0.5f, 0}}, 7, 4), 3);  // until the nearest one stands alone too
    EXPECT_EQ(levelsUntilParted({{0, 0}}, 7, 4), 5);             // the same spot never parts
    EXPECT_EQ(levelsUntilParted({{1, 0}}, 7, 0), 1);             // no level left
}
