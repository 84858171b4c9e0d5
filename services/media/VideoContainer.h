#pragma once
// Which container a recording's bytes are in. A recorder writes MP4 where it can; a browser
// without an MP4 encoder writes WebM, and a WebM saved under an ".mp4" name is a file players
// refuse or misread, so the name follows what the bytes are.
#include <cstdint>
#include <span>
#include <string>

namespace services {

// ".webm" for a Matroska/WebM file (its EBML header), ".mp4" for an ISO media file (an "ftyp"
// box first); empty when the bytes are neither.
std::string videoFileExtension(std::span<const uint8_t> bytes);

// The file-name pattern with its extension replaced by the one the bytes call for; unchanged
// when they are MP4, unknown, or the pattern already says so.
std::string videoFilePattern(const std::string& pattern, std::span<const uint8_t> bytes);

}  // namespace services
