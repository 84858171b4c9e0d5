#pragma once
// Place names from the offline gazetteer built from GeoNames (tools/mapdata): the place and its
// first-level region as GeoNames writes them, the country in the user's language from ICU's
// data. Without the file (setup did not fetch the data) it says so once in the log and names
// nothing, so the app shows coordinates.
#include <memory>
#include <string>

#include "services/places/PlaceNames.h"
#include "services/places/linux/GazetteerIndex.h"

namespace services {

class GazetteerPlaceNames : public PlaceNames {
public:
    static constexpr const char* ATTRIBUTION = "Place names: GeoNames (geonames.org), CC BY 4.0";

    explicit GazetteerPlaceNames(std::shared_ptr<const GazetteerIndex> index);
    // The gazetteer at its usual place among the generated resources ("Map/places.bin").
    static std::shared_ptr<const GazetteerIndex> openDefault();

    std::string placeName(double latitude, double longitude, const std::string& culture) const override;
    std::string attribution() const override { return _index->isOpen() ? ATTRIBUTION : ""; }

    // The country's name in the culture's language ("France", "Frankreich"); the code itself when
    // ICU has no name for it.
    static std::string countryName(const char code[2], const std::string& culture);

private:
    std::shared_ptr<const GazetteerIndex> _index;
};

}  // namespace services
