#pragma once
#include <string>

namespace mapdata {

// Writes the basemap file (services/map/linux/OfflineMapFormat.h) from the sea and lake areas
// (GeoJSON) and the countries (TopoJSON, whose arcs shared by two countries are the borders).
// Returns a one-line summary; throws on unreadable input.
std::string buildBasemap(const std::string& seasGeoJson, const std::string& lakesGeoJson,
                         const std::string& countriesTopoJson, const std::string& out);

}  // namespace mapdata
