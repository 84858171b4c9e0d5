#pragma once
// The offline gazetteer file (GazetteerFormat.h), mapped from disk and checked once when opened:
// the nearest populated place to a position, and the places inside an area by size, for map
// labels. Read-only after opening, so any thread may ask.
#include <functional>
#include <memory>
#include <string>

#include "services/places/GazetteerFormat.h"
#include "services/places/linux/MappedFile.h"

namespace services {

class GazetteerIndex {
public:
    // How far a position may be from the edge of a place (see nearest) and still be named by it.
    static constexpr double REACH_KM = 25;

    // Not usable (isOpen() false, why() says why) when the file is missing or not a whole
    // gazetteer of this layout.
    explicit GazetteerIndex(const std::string& path);

    bool isOpen() const { return _places != nullptr; }
    const std::string& why() const { return _why; }
    size_t placeCount() const { return _header ? _header->placeCount : 0; }

    // The place that best names a position: the nearest by distance less the place's own extent,
    // which grows with its population, so a point in a city's heart is named by the city and not
    // by the small town on its edge that happens to be a little nearer. nullptr when none lies
    // within REACH_KM.
    const gazetteer::Place* nearest(double latitude, double longitude) const;

    // Calls visit for each place in the box (degrees; west may exceed east across the date line)
    // of at least minPopulation people; within each index cell the largest come first.
    void forEachIn(double south, double west, double north, double east, uint32_t minPopulation,
                   const std::function<void(const gazetteer::Place&)>& visit) const;

    std::string nameOf(const gazetteer::Place& place) const { return text(place.name); }
    std::string regionOf(const gazetteer::Place& place) const;

    // The place's extent for the name search, km.
    static double extentKm(uint32_t population);

private:
    std::string text(uint64_t offset) const;

    std::unique_ptr<MappedFile> _file;
    std::string _why;
    const gazetteer::Header* _header = nullptr;
    const uint32_t* _cells = nullptr;
    const gazetteer::Place* _places = nullptr;
    const uint32_t* _regions = nullptr;
    const char* _strings = nullptr;
};

}  // namespace services
