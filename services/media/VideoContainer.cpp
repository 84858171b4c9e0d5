/*
 * Tells a recording's container from its first bytes and fits the file name to it.
 */
#include "services/media/VideoContainer.h"

#include <algorithm>
#include <array>

namespace services {

std::string videoFileExtension(std::span<const uint8_t> bytes) {
    constexpr std::array<uint8_t, 4> ebml{0x1A, 0x45, 0xDF, 0xA3};
    if (bytes.size() >= ebml.size() && std::equal(ebml.begin(), ebml.end(), bytes.begin())) return ".webm";
    // The box type follows a four-byte size, so eight bytes must be there before it is read.
    if (bytes.size() >= 8 && bytes[4] == 'f' && bytes[5] == 't' && bytes[6] == 'y' && bytes[7] == 'p') return ".mp4";
    return {};
}

std::string videoFilePattern(const std::string& pattern, std::span<const uint8_t> bytes) {
    const std::string extension = videoFileExtension(bytes);
    if (extension.empty() || extension == ".mp4") return pattern;
    const size_t dot = pattern.rfind('.');
    // Only a dot in the last part of the name starts its extension.
    if (dot == std::string::npos || pattern.find('/', dot) != std::string::npos) return pattern + extension;
    // For WebM bytes "clip.mp4" becomes "clip.webm", while "a.b/clip" took the return above and
    // became "a.b/clip.webm".
    return pattern.substr(0, dot) + extension;
}

}  // namespace services
