/*
 * Follows the device's position and names the place it is in. CheckForLocation starts the location
 * service, waits for it to leave its initialising state, stores the first fix in ConstantsApp and
 * sets an offline name, then starts GetPlaceName if an endpoint is set. From then on update
 * compares the service's last fix with the stored one each frame and announces a change. Failures
 * only set ConstantsApp::GPS_UNAVAILABLE and raise a notice; update turns a change of that flag
 * into an event. The static functions build the query and judge the reply without touching this
 * state.
 */
#include "world/LocationManager.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "photos/PlaceNameBound.h"
#include "photos/PlayerData.h"
#include "qz/assets/Manifest.h"
#include "qz/utils/Culture.h"
#include "qz/utils/HelperFunctions.h"
#include "services/Services.h"
#include "services/http/HttpClient.h"
#include "services/location/LocationService.h"
#include "services/places/PlaceNames.h"

ENGINE_COMPONENT(LocationManager);

namespace {

constexpr float DESIRED_ACCURACY_METRES = 5;
constexpr float UPDATE_DISTANCE_METRES = 15;
// Each wait lasts one second, so a service that stays in its initialising state is given up after
// about 20 seconds.
constexpr int INITIALISING_WAITS = 20;

// The short general text of a 32-bit float, '.' whatever the device's culture: this text goes
// into a URL and the log, not in front of the user.
std::string floatText(float value) { return QZ::HelperFunctions::floatToString(value); }

std::string doubleText(double value) {
    // The shortest text of a double takes at most 24 characters, so it fits. to_chars writes no
    // terminator, which is why the string is built from the two ends.
    std::array<char, 40> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

// Everything but the unreserved characters is escaped, so a token can never add a parameter or
// end the query.
std::string percentEncoded(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would give a negative index into HEX below. '+'
    // is 0x2B and becomes %2B; a UTF-8 letter becomes one escape for each of its bytes.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        }
    }
    return out;
}

void raiseGpsNotice() { ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_GPSunavailable()); }

}  // namespace

std::string LocationManager::_SEARCH_ENDPOINT() { return Deployment::geocoding().endpoint; }

std::string LocationManager::_API_KEY() { return Deployment::geocoding().token; }

std::string LocationManager::placeQuery(float pLatitude, float pLongitude) {
    // Nothing is put between the endpoint and the longitude, so the endpoint must already end with
    // its separator.
    return _SEARCH_ENDPOINT() + floatText(pLongitude) + "," + floatText(pLatitude) +
           ".json?access_token=" + percentEncoded(_API_KEY());
}

bool LocationManager::placeNameFromAnswer(const std::string& pAnswer, std::string& pName, std::string& pWhy) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test turns into an ordinary refusal.
    auto answer = nlohmann::json::parse(pAnswer, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        pWhy = "the answer is not a JSON object";
        return false;
    }
    auto features = answer.find("features");
    if (features == answer.end() || !features->is_array()) {
        pWhy = "the answer has no \"features\" array";
        return false;
    }
    std::string place, region, country;
    // One malformed feature refuses the whole answer, and pName is then left unchanged. Members
    // other than "id" and "text" are ignored.
    for (const auto& feature : *features) {
        if (!feature.is_object()) {
            pWhy = "a feature is not an object";
            return false;
        }
        auto id = feature.find("id");
        auto text = feature.find("text");
        if (id == feature.end() || !id->is_string() || text == feature.end() || !text->is_string()) {
            pWhy = "a feature has no string \"id\" or \"text\"";
            return false;
        }
        const auto& idText = id->get_ref<const std::string&>();
        const auto& name = text->get_ref<const std::string&>();
        // The kind is found anywhere in the id, and a later feature of the same kind replaces an
        // earlier one. Ids "place.1", "region.2" and "country.3" with texts Lyon, Rhône and France
        // give "Lyon, Rhône, France", whatever their order.
        if (idText.find("place") != std::string::npos) place = name;
        if (idText.find("region") != std::string::npos) region = name;
        if (idText.find("country") != std::string::npos) country = name;
    }
    pName = (place.empty() ? "" : place + ", ") + (region.empty() ? "" : region + ", ") + country;
    return true;
}

void LocationManager::onStart() {
    _isLocationInitialized = false;
    // A focus change (the permission dialog closing, the app coming back) checks again. A check
    // still waiting goes on: two may overlap, the last answer winning.
    _focusListener = engine::Application::addListener([this](engine::Application::Notice notice) {
        if (notice == engine::Application::Notice::FocusGained || notice == engine::Application::Notice::FocusLost)
            startRoutine(CheckForLocation());
    });
    startRoutine(CheckForLocation());
}

void LocationManager::onDestroy() {
    // The listener holds a raw pointer to this component, so it must be gone before the component
    // is. -1 means that none is registered.
    if (_focusListener >= 0) engine::Application::removeListener(_focusListener);
    _focusListener = -1;
}

// Sends no availability event itself: update notices the changed flag and does that.
void LocationManager::_gpsUnavailable(const char* pLogLine) {
    ConstantsApp::GPS_UNAVAILABLE = true;
    raiseGpsNotice();
    engine::Log::info(pLogLine);
}

void LocationManager::_offlinePlaceName() {
    // Written at once, so a photo taken before the geocoder answers (or when it never does: no
    // endpoint, no network, a refused token) is named all the same; the online answer, when it
    // comes, replaces it. A name the geocoder gave is never replaced by an offline one.
    const std::string& current = ConstantsApp::CURRENT_PLACE_NAME;
    // The current name may be replaced if it is empty or is the one this method gave last, as when
    // the app comes back in another town. Any other text is taken as the geocoder's.
    if (!current.empty() && current != _offlineName) return;
    std::string name = services::Services::places().placeName(ConstantsApp::CURRENT_LATITUDE,
                                                                ConstantsApp::CURRENT_LONGITUDE, QZ::Culture::name());
    if (name.empty()) return;
    // Copied before the move below empties name; the next call needs it to recognise its own work.
    _offlineName = name;
    ConstantsApp::CURRENT_PLACE_NAME = std::move(name);
    engine::Log::info("Offline place name: " + engine::quoteForLog(ConstantsApp::CURRENT_PLACE_NAME));
}

engine::FrameRoutine LocationManager::CheckForLocation() {
    // Cleared at the start so that an earlier failure does not outlast a new check. If location is
    // switched off, the flag is set again before any wait, so update sees no change in between.
    ConstantsApp::GPS_UNAVAILABLE = false;
    auto& location = services::Services::location();
    if (!location.isEnabledByUser()) {
        engine::Log::info("Not enabled");
        ConstantsApp::GPS_UNAVAILABLE = true;
        raiseGpsNotice();
        co_return;
    }
    location.start(DESIRED_ACCURACY_METRES, UPDATE_DISTANCE_METRES);

    int counter = INITIALISING_WAITS;
    while (location.status() == services::LocationStatus::Initializing && counter > 0) {
        co_await engine::waitSeconds(1.0f);
        --counter;
    }
    // The counter reaches 0 only when every wait was used up. This is tested before the failed
    // state, so the log tells a timeout from a refusal.
    if (counter < 1) {
        _gpsUnavailable("GPS Timed out");
        co_return;
    }
    if (location.status() == services::LocationStatus::Failed) {
        _gpsUnavailable("Unable to determine device location");
        co_return;
    }

    // Lets update begin copying fixes. Until then the stored position is not touched by it.
    _isLocationInitialized = true;
    auto fix = location.lastFix();
    // Narrowed to float here just as in update, which compares the two for equality.
    ConstantsApp::CURRENT_LATITUDE = static_cast<float>(fix.latitude);
    ConstantsApp::CURRENT_LONGITUDE = static_cast<float>(fix.longitude);
    PlayerData::ApplyFirstFix(ConstantsApp::CURRENT_LATITUDE, ConstantsApp::CURRENT_LONGITUDE);
    // Must come before ApplyPlaceName, which is handed whatever name is current: the offline one,
    // or an online one from an earlier check.
    _offlinePlaceName();
    PlayerData::ApplyPlaceName(ConstantsApp::CURRENT_PLACE_NAME);

    if (_SEARCH_ENDPOINT().empty()) {
        engine::Log::info("No geocoding endpoint is set: place names are not looked up");
    } else {
        // Runs as a routine of its own, so this check ends without waiting for the network.
        startRoutine(GetPlaceName(placeQuery(ConstantsApp::CURRENT_LATITUDE, ConstantsApp::CURRENT_LONGITUDE)));
    }
    engine::Log::info("Location: " + floatText(static_cast<float>(fix.latitude)) + " " +
                      floatText(static_cast<float>(fix.longitude)) + " " + floatText(static_cast<float>(fix.altitude)) +
                      " " + floatText(fix.horizontalAccuracy) + " " + doubleText(fix.timestamp));
}

// Goes from the outside in: the transport, then the status, then the body. A 404 page is therefore
// refused by its status and never parsed as an answer. On failure pWhy says why and pName is
// untouched.
bool LocationManager::placeNameFromReply(const services::HttpResponse& pReply, std::string& pName, std::string& pWhy) {
    if (pReply.isNetworkError) {
        pWhy = "no complete answer came";
        return false;
    }
    if (pReply.statusCode < 200 || pReply.statusCode > 299) {
        pWhy = "the server answered HTTP " + std::to_string(pReply.statusCode);
        return false;
    }
    std::string name;
    if (!placeNameFromAnswer(pReply.text, name, pWhy)) {
        // Adds the status to the parser's reason, so the log shows that the server did answer and
        // the body was at fault.
        pWhy += " (HTTP " + std::to_string(pReply.statusCode) + ")";
        return false;
    }
    if (name.size() > photos::PLACE_NAME_MAX_BYTES)
        engine::Log::info("The place name of " + std::to_string(name.size()) + " bytes is cut to its first " +
                          std::to_string(photos::PLACE_NAME_MAX_BYTES));
    pName = photos::boundPlaceName(name);
    return true;
}

// Takes the query by value because the routine outlives the caller's temporary string; a reference
// would dangle after the first wait.
engine::FrameRoutine LocationManager::GetPlaceName(std::string query) {
    services::HttpResponse response = co_await services::Services::http().get(query);
    query.clear();  // the address carries the token; drop it as soon as the answer is in
    if (response.isNetworkError) {
        engine::Log::info("Error");
        co_return;
    }
    std::string name, why;
    if (!placeNameFromReply(response, name, why)) {
        // The reason is made of fixed phrases and the status code, so neither the address nor the
        // token reaches the log.
        engine::Log::info("Place name lookup failed: " + why);
        co_return;
    }
    // Replaces the offline name. A later _offlinePlaceName finds a text it did not give and leaves
    // it alone.
    ConstantsApp::CURRENT_PLACE_NAME = name;
    PlayerData::ApplyPlaceName(name);
    engine::Log::info(engine::quoteForLog(name));
}

void LocationManager::update() {
    if (_isLocationInitialized) {
        auto fix = services::Services::location().lastFix();
        auto latitude = static_cast<float>(fix.latitude);
        auto longitude = static_cast<float>(fix.longitude);
        // Compares the narrowed floats. Comparing the service's doubles with the stored floats
        // would report a move nearly every frame, since a double such as 43.1 changes when
        // narrowed.
        if (latitude != ConstantsApp::CURRENT_LATITUDE || longitude != ConstantsApp::CURRENT_LONGITUDE) {
            ConstantsApp::CURRENT_LATITUDE = latitude;
            ConstantsApp::CURRENT_LONGITUDE = longitude;
            ConstantsApp::LOCATION_ACCURACY = fix.horizontalAccuracy;
            PlayerData::ApplyFirstFix(latitude, longitude);
            // Sent after the position and accuracy are stored, so a handler that reads
            // ConstantsApp finds the new fix.
            ConstantsEvent::dispatchLocationUpdate();
        }
    }
    // EDITOR_GPS_UNAVAILABLE holds the state last announced, so the event goes out once per change
    // and not once per frame.
    if (ConstantsApp::GPS_UNAVAILABLE != EDITOR_GPS_UNAVAILABLE) {
        EDITOR_GPS_UNAVAILABLE = ConstantsApp::GPS_UNAVAILABLE;
        ConstantsEvent::dispatchGPSAvailabilityUpdate();
    }
}
