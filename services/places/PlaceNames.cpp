/*
 * Joins the parts of a place's name, skipping empty ones with their commas, and names NoPlaceNames
 * as the neutral place service.
 */
#include "services/places/PlaceNames.h"

#include "services/Services.h"
#include "services/places/NoPlaceNames.h"

namespace services {

std::string joinPlaceName(const std::string& place, const std::string& region, const std::string& country) {
    return (place.empty() ? "" : place + ", ") + (region.empty() ? "" : region + ", ") + country;
}

PlaceNames& Services::places() { return boundOrNeutral<PlaceNames, NoPlaceNames>("place names; it names no place", 0); }

}  // namespace services
