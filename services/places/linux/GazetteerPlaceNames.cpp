/*
 * Turns a position into a readable name. The index picks the place and supplies its name and
 * region as stored, ICU translates the country code into the caller's culture, and the parts are
 * then joined. Callers normally get the index from openDefault, which hands out one shared
 * instance.
 */
#include "services/places/linux/GazetteerPlaceNames.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <mutex>

#include "engine/core/Log.h"
#include "engine/storage/DataFolders.h"

namespace services {

GazetteerPlaceNames::GazetteerPlaceNames(std::shared_ptr<const GazetteerIndex> index) : _index(std::move(index)) {}

std::shared_ptr<const GazetteerIndex> GazetteerPlaceNames::openDefault() {
    // One mapping for the place names and the map's labels.
    static std::mutex mutex;
    // Held weakly, so the mapping goes away with its last user and a later call opens the file
    // again.
    static std::weak_ptr<const GazetteerIndex> shared;
    std::lock_guard lock(mutex);
    if (auto index = shared.lock()) return index;
    const std::string path = engine::DataFolders::findResource("Map/places.bin");
    auto index = std::make_shared<const GazetteerIndex>(path);
    if (!index->isOpen())
        engine::Log::info("Offline place names are not available (" + path + ": " + index->why() +
                          "); run scripts/setup.sh and build again. Places show as coordinates");
    shared = index;
    return index;
}

std::string GazetteerPlaceNames::countryName(const char code[2], const std::string& culture) {
    // Exactly two characters are read, so the code needs no terminator.
    const std::string region(code, 2);
    icu::UnicodeString name;
    // An empty language with a region makes a locale that carries just the country.
    icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale(culture.c_str()), name);
    std::string out;
    name.toUTF8String(out);
    return out.empty() ? region : out;
}

std::string GazetteerPlaceNames::placeName(double latitude, double longitude, const std::string& culture) const {
    const gazetteer::Place* place = _index->nearest(latitude, longitude);
    if (!place) return {};
    return joinPlaceName(_index->nameOf(*place), _index->regionOf(*place), countryName(place->country, culture));
}

}  // namespace services
