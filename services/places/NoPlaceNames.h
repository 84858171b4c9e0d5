#pragma once
// No gazetteer: no place is named, so the app shows coordinates.
#include "services/places/PlaceNames.h"

namespace services {

class NoPlaceNames : public PlaceNames {
public:
    std::string placeName(double, double, const std::string&) const override { return {}; }
    std::string attribution() const override { return {}; }
};

}  // namespace services
