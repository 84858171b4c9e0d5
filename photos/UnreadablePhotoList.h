#pragma once
// A saved photo list that cannot be read is still the user's photos: it is kept aside before the
// next save writes a new list over it, so it can be mended and restored by hand.
#include <string>

namespace photos {

// Keeps text as "unreadable-photos-<local date-time>.xml" in the persistent data folder or, when
// that cannot be written, under the preference key "photos-unreadable-<local date-time>" (saved
// at once). Returns where it went, for the log; empty when it could be kept nowhere.
std::string keepUnreadablePhotoList(const std::string& text);

}  // namespace photos
