#pragma once
// Dates and numbers as the device's culture writes them, through ICU (the culture data the phone
// platform itself formats with). The culture is read from the environment on each call (LC_ALL,
// then LC_TIME, then LANG; the first that is set and not empty), so a change of the user's
// setting shows on the next text made; "C", "POSIX" or nothing at all is en-US. Dates are local
// wall-clock times without a zone and are written as they are, on the Gregorian calendar.
//
// For text that must read the same everywhere (saved data, logs) use the invariant helpers of
// HelperFunctions instead. Main thread only.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace QZ {

class Culture {
public:
    Culture() = delete;

    // The ICU name of the culture in use, such as "en_US" or "de_DE".
    static std::string name();

    // The date written with an ICU date pattern ("EEEE", "MMMM", "hh:mm a", ...) in the culture.
    static std::string format(std::chrono::local_seconds pDate, std::string_view pPattern);
    // The full weekday name, a space, a line break, then the time on the 12-hour clock with two
    // digits for the hour and the minutes and the culture's AM/PM designator ("Saturday \n05:03 PM").
    static std::string weekdayAndTime(std::chrono::local_seconds pDate);
    // The culture's short date with a four-digit year ("5/4/2019" in en-US, "04.05.2019" in de-DE).
    static std::string shortDate(std::chrono::local_seconds pDate);
    // The culture's short date read back (at midnight); nullopt for text that is no such date.
    static std::optional<std::chrono::local_seconds> parseShortDate(std::string_view pText);
    // The full name of month 1 to 12 standing on its own, as a month wheel lists it ("January",
    // "Januar"); empty for any other number.
    static std::string monthName(int pMonth);
    // The default text of a 32-bit float (up to seven significant digits, as
    // HelperFunctions::floatToString writes it) with the culture's decimal mark and minus sign.
    static std::string floatToString(float pValue);
};

}  // namespace QZ
