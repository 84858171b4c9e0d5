#pragma once
// How much of a place name the app keeps: a name is one line under a photo, so a few hundred
// bytes hold any real one, while a saved list or a geocoding answer written by someone else can
// hold megabytes that every screen showing the photo would lay out again.
#include <cstddef>
#include <string>
#include <string_view>

namespace photos {

// The most a place name may hold, in bytes of UTF-8.
inline constexpr size_t PLACE_NAME_MAX_BYTES = 300;

// name itself when it fits in maxBytes; else its longest start of at most maxBytes that ends at
// a character boundary (a multi-byte character is never cut in two).
std::string boundPlaceName(std::string_view name, size_t maxBytes = PLACE_NAME_MAX_BYTES);

}  // namespace photos
