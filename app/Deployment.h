#pragma once
// What this installation of the app is configured with: the gallery album it saves into, the site
// of its privacy policy, and the reverse-geocoding service it asks for place names. The host fills
// it once at start-up from its flags, which hold the defaults, and resolves the token file there;
// the product only reads it, by type rather than by setting name. Until the host fills it every
// value is empty: not configured. The token is a secret: never logged, shown or written down.
#include <string>

struct GeocodingAccess {
    std::string endpoint;  // the places address, ending in a slash; empty: no look-ups
    std::string token;
};

class Deployment {
public:
    Deployment() = delete;

    // The file names of the photos and videos saved into the album ("{0}": when they were taken).
    static constexpr const char* PHOTO_FILE_PATTERN = "OrmalinePhoto_{0}.jpg";
    static constexpr const char* VIDEO_FILE_PATTERN = "OrmalineVideo_{0}.mp4";

    static const std::string& album();
    static void album(std::string pAlbum);
    // The site whose /privacy-policy page the app opens.
    static const std::string& privacyUrl();
    static void privacyUrl(std::string pUrl);
    static const GeocodingAccess& geocoding();
    static void geocoding(GeocodingAccess pAccess);

private:
    struct Values {
        std::string album;
        std::string privacyUrl;
        GeocodingAccess geocoding;
    };
    static Values& _values();
};
