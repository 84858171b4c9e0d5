#pragma once
// Place names without the network: the populated place nearest to a position, named as the
// online geocoder names it ("Paris, Île-de-France, France"). A lookup is quick enough for the
// main thread. The neutral answer is an empty name (the app then shows coordinates).
#include <string>

namespace services {

class PlaceNames {
public:
    virtual ~PlaceNames() = default;

    // The place, its first-level region and its country for a position, the country in the
    // language of the ICU culture name given ("en_US", "de_DE"); empty when no populated place
    // lies within reach (the open sea, the ice) or no data is at hand.
    virtual std::string placeName(double latitude, double longitude, const std::string& culture) const = 0;
    // What the names come from, for the about text; empty when there is nothing.
    virtual std::string attribution() const = 0;
};

// The online answer's form: each present part, the first two followed by ", ".
std::string joinPlaceName(const std::string& place, const std::string& region, const std::string& country);

}  // namespace services
