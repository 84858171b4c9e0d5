#pragma once
// Pins drawn as one: at a zoom where two pins' squares would cover more than half of each
// other, the later one joins the earlier one's group and only the first of a group is drawn,
// with the group's size on it. Pins are bucketed into a grid of one pin's size, so each pin is
// compared with the few groups begun in its own and the eight neighbouring cells, never with
// every other pin.
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

struct MapPinGroups {
    // For each pin, the index of the first pin of its group (itself when it leads one).
    std::vector<size_t> leader;
    // For each pin that leads a group, how many pins the group holds; 0 for the others.
    std::vector<size_t> size;
    // How many pins were compared in all, for seeing that the work grows with the pins alone.
    size_t comparisons = 0;

    size_t groupCount() const;
};

// Whether two squares of side pinSize, centred at a and b, cover more than half of each other.
bool pinsOverlapMostly(glm::dvec2 a, glm::dvec2 b, double pinSize);

// Groups the pins at these positions on the map plane (world units), in order.
MapPinGroups groupPins(const std::vector<glm::dvec2>& positions, double pinSize);

// How many whole zoom levels in (from 1 up to maxLevels) part a group whose members are at
// these offsets from its leader: the first at which every one of them stands alone. maxLevels + 1
// when none within reach does (photos taken at the very same spot).
int levelsUntilParted(const std::vector<glm::vec2>& offsets, float pinSize, int maxLevels);
