/*
 * Keeps one location fix as a small JSON object that write() produces and read() takes back.
 * read() bounds the size first, then parses, then checks each number, and returns a fix only when
 * all of that holds. Both name the same five keys, so a key changed in one must change in the
 * other.
 */
#include "services/location/linux/StoredFix.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/storage/DurableFile.h"

namespace services {
namespace {

constexpr size_t MAX_BYTES = 4096;  // a fix is a few dozen bytes; anything larger is not one

}  // namespace

std::optional<LocationFix> StoredFix::read(const std::string& path, std::string& problem) {
    problem.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    // One byte over the limit tells the two cases apart: a file of 4096 bytes passes, while a
    // longer one fills all 4097 and is refused.
    text.resize(MAX_BYTES + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MAX_BYTES) {
        problem = "it is larger than a stored fix can be";
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value that is no object, so number()
    // finds nothing and the check below refuses it.
    auto json = nlohmann::json::parse(text, nullptr, false);
    auto number = [&](const char* key) -> std::optional<double> {
        if (!json.is_object()) return std::nullopt;
        auto it = json.find(key);
        if (it == json.end() || !it->is_number()) return std::nullopt;
        const double value = it->get<double>();
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    auto latitude = number("latitude"), longitude = number("longitude"), accuracy = number("accuracy"),
         time = number("time"), altitude = number("altitude");
    // The presence tests come first because the range tests dereference. Latitude 90 passes, 90.5
    // does not; altitude may be missing and becomes 0.
    if (!latitude || !longitude || !accuracy || !time || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180 ||
        *accuracy < 0 || *time <= 0) {
        problem = "it holds no latitude, longitude, accuracy and time";
        return std::nullopt;
    }
    LocationFix fix;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    fix.altitude = altitude.value_or(0);
    fix.horizontalAccuracy = static_cast<float>(*accuracy);
    fix.timestamp = *time;
    return fix;
}

bool StoredFix::write(const std::string& path, const LocationFix& fix, std::string& error) {
    const nlohmann::json json = {{"latitude", fix.latitude},
                                 {"longitude", fix.longitude},
                                 {"altitude", fix.altitude},
                                 {"accuracy", fix.horizontalAccuracy},
                                 {"time", fix.timestamp}};
    // JSON has no NaN or infinity: the library dumps them as null, which read() treats as missing.
    const std::string text = json.dump() + "\n";
    return engine::writeFileDurably(path, text.data(), text.size(), &error);
}

}  // namespace services
