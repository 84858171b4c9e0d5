#pragma once
// Keeps the app-wide position values (ConstantsApp) up to date: a check when the component first
// runs and after each focus change (the permission dialog closing, the app coming back), then a
// per-frame step that publishes every new fix. Each successful check looks up a place name
// ("town, region, country") from the reverse-geocoding service once.
//
// The service address and the access token come from the deployment (Deployment::geocoding(),
// filled by the host from its flags and the token file). The token travels only in the request's
// query; it is never logged, shown or written anywhere.
#include <cstddef>
#include <string>

#include "engine/core/Component.h"

namespace services {
struct HttpResponse;
}

class LocationManager : public engine::Component {
public:
    // The settings as read at the time of the call; "" when not set.
    static std::string _SEARCH_ENDPOINT();
    static std::string _API_KEY();

    // The lookup address for a position: endpoint + longitude + "," + latitude +
    // ".json?access_token=" + token (the token percent-encoded), the coordinates in the short
    // general form of a 32-bit float ("43.5", "-77.25").
    static std::string placeQuery(float pLatitude, float pLongitude);
    // The place name a geocoding answer gives, or false (and why) when the answer is not an object
    // with a "features" array of objects with string "id" and "text" members.
    static bool placeNameFromAnswer(const std::string& pAnswer, std::string& pName, std::string& pWhy);
    // The place name a completed reply gives, bounded (photos::boundPlaceName), or false (and why) when
    // it gives none: a reply that is no complete answer, a status other than 2xx (an error page,
    // a redirect that was not followed: its body is the server's, not a place) or an answer
    // placeNameFromAnswer refuses.
    static bool placeNameFromReply(const services::HttpResponse& pReply, std::string& pName, std::string& pWhy);


    engine::FrameRoutine CheckForLocation();
    engine::FrameRoutine GetPlaceName(std::string query);

    bool _isLocationInitialized = false;
    bool EDITOR_GPS_UNAVAILABLE = false;

protected:
    void onStart() override;
    void update() override;
    void onDestroy() override;

private:
    void _gpsUnavailable(const char* pLogLine);
    // Names the position from the offline gazetteer until (and unless) the geocoder answers.
    void _offlinePlaceName();
    std::string _offlineName;  // the name it last gave, told apart from an online answer
    int _focusListener = -1;
};
