#pragma once
// Small helpers used across the library: time text, enumeration parsing, calendar-day tests, XML
// parsing and culture-independent float text.
#include <chrono>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "qz/utils/EnumNames.h"

namespace QZ {

class HelperFunctions {
public:
    HelperFunctions() = delete;

    // "mm:ss.0t": minutes and seconds with a leading zero below 10, then the tenths of a second,
    // also with a leading zero (65.3 s gives "01:05.03").
    static std::string convertFloatToTimeString(float pTime);

    static bool isIPad() { return false; }
    static bool isLowQualityDevice() { return true; }

    template <NamedEnum E> static std::vector<E> getEnumList() {
        std::vector<E> values;
        for (const auto& member : EnumNames<E>::members) values.push_back(member.first);
        return values;
    }
    template <NamedEnum E> static std::vector<std::string> getEnumNames() {
        std::vector<std::string> names;
        for (const auto& member : EnumNames<E>::members) names.emplace_back(member.second);
        return names;
    }
    // The value with exactly this (case-sensitive) name; "" or an unknown name gives the default
    // value, the unknown name with a log line when pLog is set.
    template <NamedEnum E> static E stringToEnum(std::string_view pString, bool pLog) {
        if (pString.empty()) return E{};
        for (const auto& [value, name] : EnumNames<E>::members)
            if (name == pString) return value;
        if (pLog)
            engine::Log::info("[QZUtils](stringToEnum) No enum of type " + std::string(EnumNames<E>::typeName) +
                              " named \"" + std::string(pString) + "\"");
        return E{};
    }

    // Calendar-day tests on local date-times.
    static bool isSameDay(std::chrono::local_seconds pDatetime1, std::chrono::local_seconds pDatetime2);
    static bool isToday(std::chrono::local_seconds pTestDate);
    static bool isYesterday(std::chrono::local_seconds pTestDate);
    // The local wall-clock time, to the second.
    static std::chrono::local_seconds localNow();

    // The parsed document, or none (with a log line when pLog is set) for empty or ill-formed text.
    static std::unique_ptr<pugi::xml_document> createXml(std::string_view pText, bool pLog);
    static std::unique_ptr<pugi::xml_document> createXml(const char* pText, bool pLog);

    // General-format text with "." as decimal point whatever the process locale: up to seven
    // significant digits, exponent form ("1E-05", "1.234568E+09") outside 1E-05 .. 1E+07,
    // "NaN", "Infinity", "-Infinity".
    static std::string floatToString(float pValue);
    // The text as a float, "." as decimal point whatever the process locale: optional white space
    // around, an optional sign, digits with an optional point and exponent, or "NaN" / "Infinity".
    // Anything else, or a value beyond the float range, gives pDefault.
    static float parseFloat(std::string_view pValue, float pDefault);
};

}  // namespace QZ
