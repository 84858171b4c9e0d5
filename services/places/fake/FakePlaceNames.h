#pragma once
// Place names a test sets: one answer for every position, and the positions asked for.
#include <string>
#include <utility>
#include <vector>

#include "services/places/PlaceNames.h"

namespace services {

class FakePlaceNames : public PlaceNames {
public:
    explicit FakePlaceNames(std::string answer = {}) : answer(std::move(answer)) {}
    std::string placeName(double latitude, double longitude, const std::string& culture) const override {
        asked.push_back({latitude, longitude});
        lastCulture = culture;
        return answer;
    }
    std::string attribution() const override { return "fake place names"; }

    std::string answer;
    mutable std::vector<std::pair<double, double>> asked;
    mutable std::string lastCulture;
};

}  // namespace services
