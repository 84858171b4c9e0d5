#pragma once
// What each flag's value must be, checked before anything runs. Each check answers the reason a
// value is refused, or an empty string for a good one. A check never repeats a value that may be
// a secret (the token file's contents never pass through here at all).
#include <cstddef>
#include <string>

namespace host::checks {

// A whole number from min to max, in decimal digits with an optional sign and nothing else.
std::string wholeNumber(const std::string& value, long long min, long long max);
// WIDTHxHEIGHT (or W,H), both from 1 up; the GPU's own limit is checked once a context exists.
std::string screenSize(const std::string& value);
bool parseScreenSize(const std::string& value, int& width, int& height);

std::string notEmpty(const std::string& value);
std::string readableFile(const std::string& path);
std::string existingFolder(const std::string& path);
// A file the run may create: its folder exists.
std::string creatableFile(const std::string& path);
// An absolute http or https address.
std::string webAddress(const std::string& value);
// Where the geocoding token goes: https, or http only to this machine (127.0.0.0/8, ::1,
// localhost), so the token never crosses a network in the clear.
std::string geocodingEndpoint(const std::string& value);
// A folder name: no '/', not "." or "..".
std::string plainName(const std::string& value);

std::string locationSource(const std::string& value);
std::string tileSource(const std::string& value);
std::string cameraSource(const std::string& value);
// As cameraSource, without the rendered place: it is filmed by the back camera only.
std::string frontCameraSource(const std::string& value);
std::string permissionList(const std::string& value);
// A folder that exists, or can be made (no file stands where it or a parent would be).
std::string outputFolder(const std::string& path);
// The first line of the file is the token: it must be there and not blank.
std::string tokenFile(const std::string& path);
// A token line is far shorter than this; a file without a line end this early is not a token file.
constexpr size_t TOKEN_LINE_MAX_BYTES = size_t{64} * 1024;
// The token file's first line, without its ending or trailing blanks, read without waiting on a
// FIFO and never past TOKEN_LINE_MAX_BYTES; false, with the reason, when it cannot be read so.
bool tokenLine(const std::string& path, std::string& line, std::string& problem);

}  // namespace host::checks
