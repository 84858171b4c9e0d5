// The offline place name: given at once when a check succeeds, kept when the geocoder is not set
// or fails, replaced by the geocoder's answer, and never put over one.
#include <gtest/gtest.h>

#include "app/ConstantsApp.h"
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/input/Screen.h"
#include "services/Services.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/places/fake/FakePlaceNames.h"
#include "support/Frames.h"
#include "world/LocationManager.h"

using namespace services;
using testing_support::runFrames;

namespace {

constexpr const char* GEOCODER_ENDPOINT = "https://geo.example.test/places/";
constexpr const char* OFFLINE = "Paris, Île-de-France, France";
// The three texts join, in order, to "Paris, Paris Region, France". Its middle part differs from
// the one in OFFLINE, so an equality check on the name also tells which source it came from.
constexpr const char* ONLINE_ANSWER = R"({"features": [
    {"id": "place.1", "text": "Paris"}, {"id": "region.2", "text": "Paris Region"},
    {"id": "country.3", "text": "France"}]})";

// The fixture keeps its own pointers to the bound fakes, so a test can change what they answer
// after binding and read what they were asked.
class OfflinePlaceNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = engine::CaptureLogSink::attach();
        Services::bind<LocationService>(location);
        Services::bind<HttpClient>(http);
        Services::bind<PlaceNames>(places);
        location->moveTo(48.8584, 2.2945);
    }
    // Services and the geocoding setup must be in place before this call. Each call adds another
    // LocationManager, and the tests read the name straight after its three frames.
    void start() {
        engine::SceneObject::create("LocationManager")->addComponent<LocationManager>();
        runFrames(3);
    }
    // Regaining focus makes the LocationManager that start() created check again, without a new
    // one being added.
    void checkAgain() {
        engine::Application::notify(engine::Application::Notice::FocusGained);
        runFrames(3);
    }

    std::shared_ptr<engine::CaptureLogSink> log;
    std::shared_ptr<FakeLocationService> location = std::make_shared<FakeLocationService>();
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<FakePlaceNames> places = std::make_shared<FakePlaceNames>(OFFLINE);
};

}  // namespace

TEST_F(OfflinePlaceNameTest, WithoutAGeocoderThePlaceIsNamedOffline) {
    start();
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, OFFLINE);
    ASSERT_EQ(places->asked.size(), 1u);
    EXPECT_NEAR(places->asked[0].first, 48.8584, 1e-4);
    EXPECT_NEAR(places->asked[0].second, 2.2945, 1e-4);
    EXPECT_TRUE(log->contains(std::string("Offline place name: \"") + OFFLINE + "\""));
    // With no endpoint configured the lookup is skipped altogether, not sent and failed.
    EXPECT_TRUE(http->requests.empty());
}

TEST_F(OfflinePlaceNameTest, AFailedLookupLeavesTheOfflineName) {
    Deployment::geocoding({GEOCODER_ENDPOINT, "pk.test"});
    struct Case {
        const char* what;
        bool networkError;
        const char* body;
        long status;
    };
    // The first case registers no response at all, so its body and status go unused. The second is
    // answered, but with status 401.
    for (const Case& c : {Case{"no network", true, "", 0}, Case{"a refused token", false, R"({"message": "no"})", 401}}) {
        // The name is static and outlives a pass of the loop. Left in place, the first case's
        // result would let the second pass without any work.
        ConstantsApp::CURRENT_PLACE_NAME.clear();
        http = std::make_shared<FakeHttpClient>();
        // A fresh client starts its request list at zero, so the count of one below belongs to
        // this case alone. It has to be bound before start().
        Services::bind<HttpClient>(http);
        if (!c.networkError) http->respondText(GEOCODER_ENDPOINT, c.body, c.status);
        start();
        EXPECT_EQ(http->requests.size(), 1u) << c.what;
        EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, OFFLINE) << c.what;
    }
}

TEST_F(OfflinePlaceNameTest, TheOnlineAnswerWinsAndIsNotReplacedByALaterOfflineName) {
    Deployment::geocoding({GEOCODER_ENDPOINT, "pk.test"});
    http->respondText(GEOCODER_ENDPOINT, ONLINE_ANSWER);
    start();
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Paris, Paris Region, France");

    // The next check (the app comes back) finds no network: the online name stays.
    http = std::make_shared<FakeHttpClient>();
    Services::bind<HttpClient>(http);
    checkAgain();
    // The one request proves that the second check really went out and failed, so the online name
    // was kept in spite of a new attempt.
    EXPECT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Paris, Paris Region, France");
}

TEST_F(OfflinePlaceNameTest, AnOfflineNameFollowsTheNextCheck) {
    start();
    // Position and answer both change before the notice, since the check it sets off reads them.
    location->moveTo(43.2965, 5.3698);
    places->answer = "Marseille, Provence-Alpes-Côte d'Azur, France";
    checkAgain();
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Marseille, Provence-Alpes-Côte d'Azur, France");
}

TEST_F(OfflinePlaceNameTest, NoOfflinePlaceLeavesTheNameAsItWas) {
    places->answer = "";
    start();
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "");
    // This looks for the opening words of the message the first test expects in full, so any
    // offline name logged would fail it.
    EXPECT_FALSE(log->contains("Offline place name"));
}
