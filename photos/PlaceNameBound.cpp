#include "photos/PlaceNameBound.h"

namespace photos {

std::string boundPlaceName(std::string_view name, size_t maxBytes) {
    if (name.size() <= maxBytes) return std::string(name);
    size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) --end;
    return std::string(name.substr(0, end));
}

}  // namespace photos
