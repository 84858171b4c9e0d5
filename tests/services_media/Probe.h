#pragma once
// Reads an MP4 the way a player would, with the ffprobe and ffmpeg command lines.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

inline std::string runAndRead(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Streams (with counted frames) and format, as JSON; null when ffprobe cannot read the file.
inline nlohmann::json probe(const std::string& path) {
    const std::string text =
        runAndRead("ffprobe -v error -count_frames -show_streams -show_format -of json '" + path + "' 2>/dev/null");
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

inline const nlohmann::json* stream(const nlohmann::json& probed, const std::string& type) {
    if (!probed.contains("streams")) return nullptr;
    for (auto& s : probed["streams"])
        if (s.value("codec_type", "") == type) return &s;
    return nullptr;
}

inline double number(const nlohmann::json& object, const char* key) {
    if (!object.contains(key)) return -1;
    const auto& v = object[key];
    return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
}

// When each video frame is shown, in seconds, in the order shown.
inline std::vector<double> frameTimes(const std::string& path) {
    const std::string text = runAndRead(
        "ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 '" + path + "' 2>/dev/null");
    std::vector<double> times;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (end > from) times.push_back(std::stod(text.substr(from, end - from)));
        from = end + 1;
    }
    return times;
}

// The sound track decoded to mono floats at the file's rate.
inline std::vector<float> decodeSound(const std::string& path) {
    const std::string bytes = runAndRead("ffmpeg -v error -i '" + path + "' -vn -ac 1 -f f32le - 2>/dev/null");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The first picture decoded to RGB, rows top-down as players show them.
inline std::string decodeFirstPicture(const std::string& path) {
    return runAndRead("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

}  // namespace testing_support
