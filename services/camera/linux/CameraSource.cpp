/*
 * Turns a camera setting from text into a CameraSource, and that source into an input string and a
 * phrase for the log. parseCameraSource() picks the kind, and url() and describe() switch on it.
 * The test inputs are written as FFmpeg's testsrc and testsrc2 sources.
 */
#include "services/camera/linux/CameraSource.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "services/camera/CameraDevice.h"

namespace services {
namespace {

// Portrait, as the phone is held; the selfie camera is smaller, as on most phones.
constexpr int TEST_WIDTH_BACK = 720, TEST_HEIGHT_BACK = 1280;
constexpr int TEST_WIDTH_FRONT = 480, TEST_HEIGHT_FRONT = 640;
constexpr int TEST_MAX_SIDE = 4096;

// Both numbers must lie between 2 and TEST_MAX_SIDE with nothing left over: "640x480" passes,
// while "640x", "1x480" and "640x480x2" fail. A bad height can leave width already written, so the
// caller reads into temporaries.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](const char* begin, const char* end, int& out) {
        auto [last, ec] = std::from_chars(begin, end, out);
        return ec == std::errc() && last == end && out >= 2 && out <= TEST_MAX_SIDE;
    };
    const char* s = text.data();
    return number(s, s + x, width) && number(s + x + 1, s + text.size(), height);
}

}  // namespace

CameraSource parseCameraSource(const std::string& setting, CameraFacing facing) {
    CameraSource source;
    source.facing = facing;
    if (setting == "none") return source;
    if (setting == "world") {
        source.kind = CameraSource::Kind::World;
        return source;
    }
    // rfind from position 0 can match only at the start, which makes it a prefix test:
    // "test:640x480" matches, "mytest:1" goes on to become a file path.
    if (setting.empty() || setting == "test" || setting.rfind("test:", 0) == 0) {
        source.kind = CameraSource::Kind::Test;
        const bool back = facing == CameraFacing::BACK;
        source.width = back ? TEST_WIDTH_BACK : TEST_WIDTH_FRONT;
        source.height = back ? TEST_HEIGHT_BACK : TEST_HEIGHT_FRONT;
        // "test:" is five characters, so only a longer setting carries a size; a bare "test:"
        // keeps the defaults without an error.
        if (setting.size() > 5) {
            int w = 0, h = 0;
            if (parseSize(setting.substr(5), w, h)) {
                // The encoder-friendly even sizes keep the generated picture free of edge artefacts.
                source.width = w & ~1;
                // Clearing the lowest bit rounds down to even, so 641x481 becomes 640x480.
                // parseSize() refuses anything under 2, so neither side can become 0.
                source.height = h & ~1;
            } else {
                engine::Log::error(std::string(toString(facing)) + " camera: " + engine::quoteForLog(setting) +
                                   " is not a test size like test:640x480; using " + std::to_string(source.width) +
                                   "x" + std::to_string(source.height));
            }
        }
        return source;
    }
    // Whatever is left is taken as a path and not checked here, so a mistyped word such as "wrold"
    // becomes a file name.
    source.kind = setting.rfind("/dev/", 0) == 0 ? CameraSource::Kind::Device : CameraSource::Kind::File;
    source.path = setting;
    return source;
}

std::string CameraSource::url() const {
    switch (kind) {
        case Kind::Test: {
            // Two different moving patterns, so a picture shows which camera took it.
            const std::string size = "size=" + std::to_string(width) + "x" + std::to_string(height);
            return facing == CameraFacing::BACK ? "testsrc2=" + size + ":rate=30" : "testsrc=" + size + ":rate=30";
        }
        case Kind::Device: return path;
        // The prefix keeps FFmpeg from reading a name with a colon, such as "a:b.mp4", as a
        // protocol.
        case Kind::File: return "file:" + path;
        // Neither kind has an input to open, so both give an empty string, and a caller has to
        // look at kind to tell them apart.
        case Kind::World:
        case Kind::None: break;
    }
    return {};
}

std::string CameraSource::describe() const {
    switch (kind) {
        case Kind::World: return "the rendered place";
        case Kind::Test: return "the test scene";
        // The path is the user's text: quoted, so no name breaks the line it is logged in.
        case Kind::Device: return "device " + engine::quoteForLog(path);
        case Kind::File: return "file " + engine::quoteForLog(path);
        case Kind::None: break;
    }
    return "no camera";
}

}  // namespace services
