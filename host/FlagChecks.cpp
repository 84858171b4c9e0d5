/*
 * Checks the values of flags before a run uses them. Most checks return an empty string for a good
 * value and otherwise a fragment of a sentence that says what is wrong; parseScreenSize and
 * tokenLine instead return a bool and hand back what they read. The source checks split a value at
 * its first colon into a kind and a rest, then pass the rest to the check for that kind. File
 * checks look at the disk as it is at that moment and create nothing, so a later open can still
 * fail.
 */
#include "host/FlagChecks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <linux/videodev2.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/TextNumbers.h"
#include "engine/storage/RegularFileRead.h"
#include "host/RegularFile.h"
#include "services/device/Browser.h"
#include "services/gallery/GalleryFiles.h"
#include "services/http/HttpClient.h"

namespace host::checks {
namespace {

std::string quoted(const std::string& value) { return "'" + value + "'"; }

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part. The parts
// are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Splits at the first x, X or comma and holds both sides to the same limits. The outputs are
// written only on success, and callers must keep max within int, or the casts below would lose
// digits.
bool sizeWithin(std::string_view text, long long min, long long max, int& width, int& height) {
    const size_t x = text.find_first_of("xX,");
    if (x == std::string_view::npos) return false;
    auto w = engine::wholeNumber(text.substr(0, x)), h = engine::wholeNumber(text.substr(x + 1));
    if (!w || !h || *w < min || *h < min || *w > max || *h > max) return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

// Checks the shape first, then the numbers, then their ranges, so "91,0" gets the message about
// the latitude and "91" the one about the shape.
std::string fixedLocation(const std::string& value, std::string_view args) {
    const auto parts = split(args, ',');
    std::string shape = quoted(value) + " is not fixed:LAT,LON[,ACCURACY]";
    if (parts.size() < 2 || parts.size() > 3) return shape;
    const auto lat = engine::finiteDecimal(parts[0]), lon = engine::finiteDecimal(parts[1]);
    // An accuracy left out counts as 0, which passes the test for a negative one.
    const auto accuracy = parts.size() == 3 ? engine::finiteDecimal(parts[2]) : std::optional<double>(0);
    if (!lat || !lon || !accuracy) return shape + " in degrees and metres";
    if (std::fabs(*lat) > 90) return quoted(value) + ": the latitude is beyond the poles (-90 to 90)";
    if (std::fabs(*lon) > 180) return quoted(value) + ": the longitude is outside -180 to 180";
    if (*accuracy < 0) return quoted(value) + ": the accuracy is negative";
    return {};
}

// Checks only the brackets and the port; the host is neither parsed nor looked up. An empty
// address is accepted, since gpsd may stand alone.
std::string gpsdAddress(const std::string& value, std::string_view address) {
    if (address.empty()) return {};
    std::string_view port;
    if (address.front() == '[') {
        const size_t close = address.find(']');
        if (close == std::string_view::npos)
            return quoted(value) + " opens an IPv6 address with '[' but never closes it";
        // In "[::1]:2947" the bracket closes at index 4, so index 5 must be the colon and the port
        // starts at 6. Without brackets the port is what follows the last colon.
        if (close + 1 < address.size()) {
            if (address[close + 1] != ':') return quoted(value) + " is not gpsd:[ADDRESS]:PORT";
            port = address.substr(close + 2);
        }
    } else if (const size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        port = address.substr(colon + 1);
    }
    // No port, or nothing after the colon, is accepted.
    if (port.empty()) return {};
    const auto number = engine::wholeNumber(port);
    if (!number || *number < 1 || *number > 65535)
        return quoted(value) + ": the gpsd port is not a port number (1 to 65535)";
    return {};
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The host of an absolute address: no user information, no port, an IPv6 address without its
// brackets.
std::string hostOf(std::string_view url) {
    const size_t scheme = url.find("://");
    std::string_view authority = url.substr(scheme == std::string_view::npos ? 0 : scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // For "[::1]:80" close is 4, so the three characters from index 1 are taken: "::1".
        // Without a closing bracket the rest is taken as it stands.
        return std::string(authority.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

// Decides from the text alone, with no name lookup: the name localhost in any case, or a literal
// loopback address. Any other name counts as remote, even if it would resolve to this machine.
bool isLoopbackHost(const std::string& host) {
    if (lowered(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address mapped into IPv6 sits in the last four bytes, so byte 12 is its first octet,
    // as in ::ffff:127.0.0.1.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// A file read whole at the start (tiles, a camera clip or picture): anything but a regular file
// would hold the start (a FIFO nobody writes to) or never end (/dev/zero).
std::string wholeFile(const std::string& path) {
    // Asked first so that a missing path, a folder or an unreadable file gets its own message.
    if (std::string problem = readableFile(path); !problem.empty()) return problem;
    return regularFileProblem(path);
}

#ifndef __EMSCRIPTEN__
// A camera device is a V4L2 one: opened without waiting and asked what it is, so /dev/zero or a
// FIFO under /dev is refused now rather than handed to the camera reader.
std::string cameraDevice(const std::string& path) {
    // O_NOCTTY keeps a terminal named here from becoming the controlling terminal of the process;
    // O_CLOEXEC keeps the descriptor out of programs it executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return "names the device " + path + ", which does not exist";
        return "names the device " + path + ", which cannot be opened (" + std::strerror(errno) + ")";
    }
    struct stat st {};
    std::string problem;
    v4l2_capability capability{};
    // The problem is collected rather than returned, so every branch reaches the close. The order
    // matters: a folder gets its own message, and the ioctl is sent to character devices only.
    if (::fstat(fd, &st) != 0) problem = "names the device " + path + ", which cannot be looked at";
    else if (S_ISDIR(st.st_mode)) problem = "names " + path + ", which is a folder, not a camera";
    else if (!S_ISCHR(st.st_mode) || ::ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        problem = "names " + path + ", which is no camera device (a V4L2 device such as /dev/video0)";
    ::close(fd);
    return problem;
}
#endif

}  // namespace

std::string wholeNumber(const std::string& value, long long min, long long max) {
    const auto number = engine::wholeNumber(value);
    // A max of INT_MAX or more is worded as no upper limit, "from 1 up", but the test below still
    // enforces it.
    const std::string range = max >= std::numeric_limits<int>::max()
                                  ? "from " + std::to_string(min) + " up"
                                  : "from " + std::to_string(min) + " to " + std::to_string(max);
    if (!number || *number < min || *number > max) return "wants a whole number " + range + ", not " + quoted(value);
    return {};
}

// Takes 1080x1920, 1080X1920 and 1080,1920 alike, and leaves width and height untouched when it
// returns false.
bool parseScreenSize(const std::string& value, int& width, int& height) {
    return sizeWithin(value, 1, std::numeric_limits<int>::max(), width, height);
}

std::string screenSize(const std::string& value) {
    int width = 0, height = 0;
    if (!parseScreenSize(value, width, height))
        return "wants WIDTHxHEIGHT in pixels (like 1080x1920), not " + quoted(value);
    return {};
}

std::string notEmpty(const std::string& value) { return value.empty() ? "needs a value" : ""; }

std::string readableFile(const std::string& path) {
    if (path.empty()) return "needs a file";
    // The overloads that take an error_code report a failed lookup through it instead of throwing;
    // here such a failure reads as a path that does not exist.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "names " + path + ", which does not exist";
    if (std::filesystem::is_directory(path, ec)) return "names " + path + ", which is a folder, not a file";
    // access() asks for the real user's rights, not the effective user's.
    if (::access(path.c_str(), R_OK) != 0) return "names " + path + ", which cannot be read";
    return {};
}

std::string existingFolder(const std::string& path) {
    if (path.empty()) return "needs a folder";
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return "names " + path + ", which is not a folder";
    return {};
}

// Accepts a file that already exists as well as a new name in an existing folder. Write permission
// is not tested.
std::string creatableFile(const std::string& path) {
    if (path.empty()) return "needs a file";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "names " + path + ", which is a folder";
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "out.json" has no parent path; it belongs to the current folder.
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec)) return "names " + path + ", whose folder does not exist";
    return {};
}

std::string webAddress(const std::string& value) {
    if (!services::isWebAddress(value))
        return "wants an http or https address, not " + quoted(services::urlForLog(value));
    return {};
}

// Refuses plain http to any host but this machine, because the access token travels with the
// request.
std::string geocodingEndpoint(const std::string& value) {
    if (std::string problem = webAddress(value); !problem.empty()) return problem;
    if (lowered(std::string_view(value).substr(0, 8)) == "https://" || isLoopbackHost(hostOf(value))) return {};
    return "would send the access token unencrypted to " + quoted(services::urlForLog(value)) +
           ": use https (http only on this machine: 127.0.0.0/8, ::1 or localhost)";
}

std::string plainName(const std::string& value) {
    if (!services::GalleryFiles::isPlainName(value))
        return "wants a plain folder name (no '/', not '.' or '..'), not " + quoted(value);
    return {};
}

std::string locationSource(const std::string& value) {
    // Only the first colon splits, so "gpsd:localhost:2947" keeps "localhost:2947" as its rest.
    // Without a colon kind is the whole value.
    const size_t colon = value.find(':');
    const std::string kind = value.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
    if (kind == "gpsd") return gpsdAddress(value, rest);
    // Compared with the whole value, so "off:1" is not taken for off.
    if (value == "off" || value == "scripted" || value == "auto" || value == "geoclue") return {};
#ifdef __EMSCRIPTEN__
    if (value == "browser") return {};  // the page's Geolocation API, the web host's default
#endif
    // A bare "fixed" comes here with an empty rest and gets the message about the shape.
    if (kind == "fixed") return fixedLocation(value, rest);
    // A bare "nmea" or "gpx" falls through to the list of choices. The file need only be readable,
    // not regular, unlike a tile or token file.
    if ((kind == "nmea" || kind == "gpx") && colon != std::string::npos) {
        std::string problem = readableFile(rest);
        return problem.empty() ? "" : kind + ":FILE " + problem;
    }
    return quoted(value) +
           " is none of auto, gpsd[:HOST:PORT], geoclue, nmea:FILE, gpx:FILE, fixed:LAT,LON[,ACCURACY], scripted, off";
}

// Each kind that takes an argument needs its colon; a bare "dir" or "url" ends at the list of
// choices.
std::string tileSource(const std::string& value) {
    const size_t colon = value.find(':');
    const std::string kind = value.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
    if (value == "none" || value == "offline") return {};
    if (kind == "mbtiles" && colon != std::string::npos) {
        // An mbtiles path must be a regular file, while dir below asks only for an existing
        // folder.
        std::string problem = wholeFile(rest);
        return problem.empty() ? "" : "mbtiles:FILE " + problem;
    }
    if (kind == "dir" && colon != std::string::npos) {
        std::string problem = existingFolder(rest);
        return problem.empty() ? "" : "dir:DIR " + problem;
    }
    if (kind == "url" && colon != std::string::npos) {
        // All three placeholders must be present, in any order.
        const bool placeholders = rest.find("{z}") != std::string::npos && rest.find("{x}") != std::string::npos &&
                                  rest.find("{y}") != std::string::npos;
        if (!services::isWebAddress(rest) || !placeholders)
            return "url:TEMPLATE wants an http or https address with {z}, {x} and {y} in it, not " +
                   quoted(services::urlForLog(rest));
        return {};
    }
    // The value may be a tile server address with a key in its query.
    return quoted(services::urlForLog(value)) + " is none of offline, mbtiles:FILE, dir:DIR, url:TEMPLATE, none";
}

std::string cameraSource(const std::string& value) {
#ifdef __EMSCRIPTEN__
    // A page films with the phone's camera or the rendered place; it has no files or devices to read.
    if (value == "browser" || value == "world") return {};
    return quoted(value) + " is none of browser, world in the browser";
#else
    if (value == "world" || value == "test" || value == "none") return {};
    if (value.rfind("test:", 0) == 0) {
        int width = 0, height = 0;
        // The 5 skips "test:". Both sides are held to 2 to 4096, so "test:1x480" is refused.
        if (!sizeWithin(std::string_view(value).substr(5), 2, 4096, width, height))
            return quoted(value) + " is not a test size like test:640x480 (2 to 4096 pixels a side)";
        return {};
    }
    // Before the file check, which would refuse a camera for not being a regular file.
    if (value.rfind("/dev/", 0) == 0) return cameraDevice(value);
    std::string problem = wholeFile(value);
    return problem.empty()
               ? ""
               : problem + " (a camera is world, test, test:WxH, none, /dev/videoN or a picture or video file)";
#endif
}

std::string frontCameraSource(const std::string& value) {
#ifdef __EMSCRIPTEN__
    if (value == "browser" || value == "none") return {};
    return quoted(value) + " is none of browser, none in the browser";
#else
    // Refused here because cameraSource, which judges the remaining values, would accept it.
    if (value == "world")
        return "world is what the back camera films; the front camera is test, test:WxH, none, "
               "/dev/videoN or a picture or video file";
    return cameraSource(value);
#endif
}

// Checks only that no entry is blank, so an empty value, a trailing comma and "A,,B" are refused;
// whether a permission of that name exists is not asked.
std::string permissionList(const std::string& value) {
    for (std::string_view entry : split(value, ',')) {
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) return "wants permission names like RECORD_AUDIO, not " + quoted(value);
    }
    return {};
}

// An existing folder passes and anything else of that name is refused. For a new name the parents
// are walked up towards the root: with "a/b/c" where a is a file, the message names a as the
// obstacle.
std::string outputFolder(const std::string& path) {
    if (path.empty()) return "wants a folder name";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return {};
    if (std::filesystem::exists(path, ec)) return "names " + path + ", which is not a folder";
    // Made with its parents when the run starts; a file where a folder would go is refused now.
    for (std::filesystem::path p = std::filesystem::absolute(path, ec).parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path())
        if (std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec))
            return "names " + path + ", but " + p.string() + " is not a folder";
    return {};
}

// Both outputs are cleared first, so nothing from an earlier call survives. True means that the
// line could be read, not that it holds a token: a blank first line succeeds with an empty line.
bool tokenLine(const std::string& path, std::string& line, std::string& problem) {
    line.clear();
    problem.clear();
    std::vector<uint8_t> start;
    std::string why;
    // One byte past the longest line kept, so a longer one is told from one that just fits.
    if (!engine::readRegularFileStart(path, TOKEN_LINE_MAX_BYTES + 1, start, why)) {
        // An empty why stands for a missing file; other failures bring their own reason.
        problem = why.empty() ? "names " + path + ", which does not exist" : "names " + path + ", but " + why;
        return false;
    }
    const auto end = std::find(start.begin(), start.end(), uint8_t('\n'));
    // Without a newline the whole file is the line. Exactly TOKEN_LINE_MAX_BYTES bytes still pass;
    // one more with no newline among them is refused.
    if (end == start.end() && start.size() > TOKEN_LINE_MAX_BYTES) {
        problem = "names " + path + ", whose first line is longer than a token (" +
                  std::to_string(TOKEN_LINE_MAX_BYTES / 1024) + " KB)";
        return false;
    }
    // Only the end is trimmed below, which also drops the carriage return of a CRLF line; leading
    // spaces stay.
    line.assign(start.begin(), end);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return true;
}

std::string tokenFile(const std::string& path) {
    if (std::string problem = wholeFile(path); !problem.empty()) return problem;
    std::string line, problem;
    if (!tokenLine(path, line, problem)) return problem;
    // A line of nothing but white space arrives here already trimmed to empty, and the search
    // finds nothing in an empty line either.
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return "names " + path + ", whose first line holds no token";
    return {};
}

}  // namespace host::checks
