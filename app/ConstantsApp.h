#pragma once
// The app-wide current-location values. Only the location service writes them; everyone else
// reads. Main thread only, so plain values with no locking. A latitude of exactly 0 means no fix
// has arrived yet.
#include <string>

class ConstantsApp {
public:
    static inline bool GPS_UNAVAILABLE = false;
    static inline float CURRENT_LATITUDE = 0.0f;
    static inline float CURRENT_LONGITUDE = 0.0f;
    // Horizontal accuracy of the fix, metres.
    static inline float LOCATION_ACCURACY = 0.0f;
    static inline std::string CURRENT_PLACE_NAME;
};
