#pragma once
#include <string>

namespace mapdata {

// Writes the gazetteer file; returns a one-line summary. Throws on unreadable input.
std::string buildGazetteer(const std::string& citiesPbf, const std::string& admin1Json, const std::string& out);

}  // namespace mapdata
