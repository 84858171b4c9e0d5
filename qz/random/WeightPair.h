#pragma once
// One candidate of a weighted pick: an object and its weight. Weights below zero (and NaN)
// count as zero, which is never picked.
#include <memory>
#include <type_traits>
#include <utility>

#include "qz/utils/AnyRef.h"

namespace QZ::Utils::Random {

class WeightPair {
public:
    WeightPair(AnyRef pObject, double pWeight)
        : objectValue(std::move(pObject)), weightValue(pWeight > 0 ? pWeight : 0) {}
    // A value that is not a shared object is kept as a fresh object of its own.
    template <class T>
    requires(!std::is_convertible_v<T, AnyRef>) WeightPair(T pValue, double pWeight)
        : WeightPair(AnyRef::box(std::move(pValue)), pWeight) {}
    WeightPair(const char* pText, double pWeight) : WeightPair(AnyRef::box(std::string(pText)), pWeight) {}

    AnyRef objectValue;
    double weightValue;
};

}  // namespace QZ::Utils::Random
