#pragma once
// The sortable date-time form of photo dates, "yyyy-MM-ddTHH:mm:ss" (local time, no fraction, no
// zone), and the photo uid built on it: that form followed by one digit, e.g.
// "2019-05-04T17:03:093". The uid names the photo's image file, so a uid read from saved data is
// only used in a path once it has exactly this form.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace photos {

std::string toSortableDateTime(std::chrono::local_seconds time);
// nullopt unless text is exactly the form with a valid calendar date and time of day.
std::optional<std::chrono::local_seconds> parseSortableDateTime(std::string_view text);
// The wall-clock time here, to the second.
std::chrono::local_seconds localNow();

bool isPhotoUid(std::string_view text);

}  // namespace photos
