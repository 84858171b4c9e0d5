// The location component: checks, publishing, the place-name lookup and its failures, with the
// location fake and a scripted HTTP client, and once against a real HTTP client on loopback.
#include <gtest/gtest.h>


#include "photos/PlaceNameBound.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Screen.h"
#include "engine/render/Texture.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "services/Services.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/http/linux/CurlHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services_http/LoopbackHttpServer.h"
#include "support/Frames.h"
#include "support/TempDir.h"
#include "world/LocationManager.h"

using namespace services;
using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// The loopback test searches the log for the first six characters of this text; a change to them
// has to be made there too.
constexpr const char* TOKEN =
    "pk.eyJ1Ijoib3JtYWxpbmUtdGVzdCIsImEiOiJzZWNyZXQtdG9rZW4tZm9yLXRlc3RzIn0.abcdefghijklmnopqrstuv";
// The coordinates are appended directly, so the closing slash is needed. Names under .test are
// reserved and belong to no real host.
constexpr const char* ENDPOINT = "https://geo.example.test/places/";

// Receives the three static events for the fixture and counts them, so a test can tell one
// dispatch from a repeated one.
struct Counts {
    int locationUpdates = 0;
    int availabilityUpdates = 0;
    int gpsNotices = 0;
    void onLocation() { ++locationUpdates; }
    void onAvailability() { ++availabilityUpdates; }
    // HUD messages of other kinds pass through the same event, so only the sprite for missing GPS
    // is counted.
    void onNotice(const Manifest::Data::SpriteIndex& s) {
        if (s.path == "Sprites/notifications/notification_GPSunavailable") ++gpsNotices;
    }
};

// Runs the manager against a scripted location and HTTP client. Tests script the fakes first and
// then call startManager, because the first check begins in the manager's first frame.
class LocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Attached first so that lines logged during the rest of the set-up are captured too.
        log = engine::CaptureLogSink::attach();
        location = std::make_shared<FakeLocationService>();
        http = std::make_shared<FakeHttpClient>();
        // The fixture keeps its own pointers to the bound fakes, which lets a test change their
        // answers while the manager runs.
        Services::bind<LocationService>(location);
        Services::bind<HttpClient>(http);
        Deployment::geocoding({ENDPOINT, TOKEN});
        ConstantsEvent::eventLocationUpdate.subscribe(&counts, &Counts::onLocation);
        ConstantsEvent::eventGPSAvailabilityUpdate.subscribe(&counts, &Counts::onAvailability);
        ConstantsEvent::eventHUDMessage.subscribe(&counts, &Counts::onNotice);
    }
    void TearDown() override {
        // The events are static and outlive the fixture, while counts is a member of it. A
        // subscription left behind would call into a destroyed object at the next dispatch.
        ConstantsEvent::eventLocationUpdate.unsubscribe(&counts, &Counts::onLocation);
        ConstantsEvent::eventGPSAvailabilityUpdate.unsubscribe(&counts, &Counts::onAvailability);
        ConstantsEvent::eventHUDMessage.unsubscribe(&counts, &Counts::onNotice);
    }
    // Returns after one full frame, so with a fix already available the manager has taken it and
    // sent its lookup by then.
    LocationManager* startManager() {
        auto* object = engine::SceneObject::create("LocationManager");
        auto* manager = object->addComponent<LocationManager>();
        runFrame();
        return manager;
    }

    std::shared_ptr<engine::CaptureLogSink> log;
    std::shared_ptr<FakeLocationService> location;
    std::shared_ptr<FakeHttpClient> http;
    Counts counts;
};

}  // namespace

TEST_F(LocationManagerTest, LocationSwitchedOffGivesOneNoticeNowAndTheAvailabilityEventAtThePublishingStep) {
    location->enabledByUser = false;
    auto* object = engine::SceneObject::create("LocationManager");
    object->addComponent<LocationManager>();
    // The frame is driven by hand instead of through startManager, and the flag and notice are
    // checked right after this one tick. The availability event is counted only after three more
    // frames.
    engine::Input::beginFrame(1.0f / 60);
    engine::FrameLoop::tick(1.0f / 60);
    EXPECT_TRUE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_EQ(counts.gpsNotices, 1);
    EXPECT_TRUE(log->contains("Not enabled"));
    runFrames(3);
    EXPECT_EQ(counts.availabilityUpdates, 1);
    // With location switched off the service is never started, and without a fix there is nothing
    // to look up.
    EXPECT_EQ(location->startCount, 0);
    EXPECT_TRUE(http->requests.empty());
}

TEST_F(LocationManagerTest, FirstFixIsTakenSilentlyAndTheFirstDifferentFixIsPublishedWithItsAccuracy) {
    location->moveTo(43.5, -77.25, 8);
    // An empty feature list is a readable answer, so the lookup succeeds and adds no failure to
    // the log.
    http->respondText(ENDPOINT, R"({"features": []})");
    auto* manager = startManager();
    EXPECT_TRUE(manager->_isLocationInitialized);
    EXPECT_FLOAT_EQ(ConstantsApp::CURRENT_LATITUDE, 43.5f);
    EXPECT_FLOAT_EQ(ConstantsApp::CURRENT_LONGITUDE, -77.25f);
    // The first fix sets the coordinates but not the accuracy: it came with 8, and the field still
    // holds 0 until a fix is published.
    EXPECT_EQ(ConstantsApp::LOCATION_ACCURACY, 0.0f);
    EXPECT_EQ(location->desiredAccuracy, 5.0f);
    EXPECT_EQ(location->updateDistance, 15.0f);
    runFrames(3);
    // Three frames at the same position publish nothing; only a changed fix raises the event.
    EXPECT_EQ(counts.locationUpdates, 0);

    location->moveTo(43.6, -77.25, 12);  // 11 km on: past the update distance
    runFrame();
    EXPECT_EQ(counts.locationUpdates, 1);
    EXPECT_FLOAT_EQ(ConstantsApp::CURRENT_LATITUDE, 43.6f);
    EXPECT_EQ(ConstantsApp::LOCATION_ACCURACY, 12.0f);
    // This line comes from the first fix. Its 8 is the accuracy that was not yet published above.
    EXPECT_TRUE(log->contains("Location: 43.5 -77.25 0 8 0"));
}

TEST_F(LocationManagerTest, TheQueryPutsLongitudeFirstAndCarriesTheToken) {
    location->moveTo(43.5, -77.25);
    http->respondText(ENDPOINT, R"({"features": []})");
    startManager();
    ASSERT_EQ(http->requests.size(), 1u);
    // Both coordinates are exact in binary, so their text is short and the whole address can be
    // compared.
    EXPECT_EQ(http->requests[0], std::string(ENDPOINT) + "-77.25,43.5.json?access_token=" + TOKEN);
}

// Characters with a meaning in a query are percent-encoded: & becomes %26, = becomes %3D, a space
// %20 and # becomes %23. A raw & would start another parameter and a raw # would end the query.
TEST_F(LocationManagerTest, ATokenCannotAddToTheQuery) {
    Deployment::geocoding({ENDPOINT, "a&b=c d#e"});
    EXPECT_EQ(LocationManager::placeQuery(1.5f, 2.25f),
              std::string(ENDPOINT) + "2.25,1.5.json?access_token=a%26b%3Dc%20d%23e");
}

// A missing endpoint affects only the place name: the fix is still taken and the manager counts as
// initialised.
TEST_F(LocationManagerTest, NoEndpointSkipsTheLookupWithOneLine) {
    Deployment::geocoding({"", TOKEN});
    location->moveTo(10, 20);
    auto* manager = startManager();
    EXPECT_TRUE(manager->_isLocationInitialized);
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(log->count("No geocoding endpoint"), 1u);
}

// Checks both sides of the limit. With the frame from startManager, 19 * 60 more make just over 19
// s, and 63 further frames reach about 20.07 s, which leaves room for the availability event to
// follow the timeout.
TEST_F(LocationManagerTest, StillInitialisingAfterTwentySecondsTimesOut) {
    location->statusAfterStart = LocationStatus::Initializing;
    auto* manager = startManager();
    runFrames(19 * 60);
    EXPECT_FALSE(ConstantsApp::GPS_UNAVAILABLE);
    runFrames(61 + 2);
    EXPECT_TRUE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_TRUE(log->contains("GPS Timed out"));
    EXPECT_EQ(counts.gpsNotices, 1);
    EXPECT_EQ(counts.availabilityUpdates, 1);
    EXPECT_FALSE(manager->_isLocationInitialized);
}

// The wait is counted in scaled time, so 25 s of frames at scale 0 do not reach the 20 s limit.
TEST_F(LocationManagerTest, PausedTimeHoldsTheInitialisingWait) {
    location->statusAfterStart = LocationStatus::Initializing;
    startManager();
    engine::Time::timeScale(0);
    runFrames(25 * 60);
    EXPECT_FALSE(ConstantsApp::GPS_UNAVAILABLE);
    // The time scale is static and would otherwise stay at 0 for whatever runs next.
    engine::Time::timeScale(1);
}

TEST_F(LocationManagerTest, AFailedServiceIsReported) {
    location->statusAfterStart = LocationStatus::Failed;
    startManager();
    EXPECT_TRUE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_TRUE(log->contains("Unable to determine device location"));
}

// A failed start is not final: a focus change makes the manager start the service again.
// Availability is announced once when it is lost and once when it returns, hence the count of two.
TEST_F(LocationManagerTest, AFocusChangeChecksAgainAndRecoversAvailability) {
    location->statusAfterStart = LocationStatus::Failed;
    startManager();
    runFrame();
    ASSERT_EQ(counts.availabilityUpdates, 1);
    // This status is what the next start leads to, so it is set, with the position and the reply,
    // before the focus notice.
    location->statusAfterStart = LocationStatus::Running;
    location->moveTo(1, 2);
    http->respondText(ENDPOINT, R"({"features": []})");
    engine::Application::notify(engine::Application::Notice::FocusGained);
    runFrames(2);
    EXPECT_EQ(location->startCount, 2);
    EXPECT_FALSE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_EQ(counts.availabilityUpdates, 2);
}

// One reply and its expected reading. The name is compared only for readable replies.
struct PlaceCase {
    const char* answer;
    bool readable;
    const char* name;
};

// The text is built as place, region, country, with other kinds ignored. The id prefix is
// case-sensitive and the last feature of a kind wins, so places A and B give B. The separator
// follows a place or region even when no country comes, as in "Rochester, New York, ".
TEST(LocationManagerPlaceName, FeaturesAreJoinedOrTheAnswerIsRefused) {
    const PlaceCase cases[] = {
        {R"({"features":[{"id":"neighborhood.1","text":"Corn Hill"},{"id":"place.2","text":"Rochester"},
            {"id":"region.3","text":"New York"},{"id":"country.4","text":"United States"}]})",
         true, "Rochester, New York, United States"},
        {R"({"features":[{"id":"place.2","text":"Rochester"},{"id":"country.4","text":"United States"}]})", true,
         "Rochester, United States"},
        {R"({"features":[{"id":"place.2","text":"Rochester"},{"id":"region.3","text":"New York"}]})", true,
         "Rochester, New York, "},
        {R"({"features":[{"id":"place.1","text":"A"},{"id":"place.2","text":"B"}]})", true, "B, "},
        {R"({"features":[{"id":"Place.1","text":"A"}]})", true, ""},
        {R"({"features":[]})", true, ""},
        {R"({"message":"Not Authorized - Invalid Token"})", false, ""},
        {R"([1,2])", false, ""},
        {R"({"features":{}})", false, ""},
        {R"({"features":[{"id":5,"text":"A"}]})", false, ""},
        {R"({"features":[{"id":"place.1"}]})", false, ""},
        {"<html>", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Starts as a marker text so that a readable reply without features is seen to replace it
        // with an empty name. A refused reply must give a reason instead.
        std::string name = "unchanged", why;
        EXPECT_EQ(LocationManager::placeNameFromAnswer(c.answer, name, why), c.readable) << c.answer;
        if (c.readable) EXPECT_EQ(name, c.name) << c.answer;
        else EXPECT_FALSE(why.empty()) << c.answer;
    }
}

// Covers two kinds of failure, a refusal by the server and no answer at all. Neither may touch the
// name already shown.
TEST_F(LocationManagerTest, FailedLookupsKeepThePreviousPlaceName) {
    ConstantsApp::CURRENT_PLACE_NAME = "Earlier, Place";
    location->moveTo(1, 2);
    http->respondText(ENDPOINT, R"({"message":"Not Authorized - Invalid Token"})", 401);
    startManager();
    runFrames(2);
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Earlier, Place");
    EXPECT_TRUE(log->contains("Place name lookup failed"));

    // No answer scripted for a second check: a network error.
    http = std::make_shared<FakeHttpClient>();
    // Binding again replaces the client for the next lookup; this one has no script.
    Services::bind<HttpClient>(http);
    // Losing focus starts a check as well; the recovery test above uses gaining it.
    engine::Application::notify(engine::Application::Notice::FocusLost);
    runFrames(2);
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Earlier, Place");
    EXPECT_TRUE(log->contains("Error"));
}

// Against a real HTTP client and server: the place name arrives, and the token is in the request
// the server saw but nowhere in what the run logged.
TEST_F(LocationManagerTest, RealLookupOnLoopbackNeverLogsTheToken) {
    testing_support::LoopbackHttpServer server;
    // The route is matched on the path alone, while targets() keeps the full request with the
    // token in its query.
    server.route("/places/-77.25,43.5.json", [](testing_support::LoopbackHttpServer&, int fd, const std::string&) {
        testing_support::LoopbackHttpServer::reply(
            fd, 200, R"({"features":[{"id":"place.1","text":"Rochester"},{"id":"country.2","text":"United States"}]})");
    });
    server.start();
    Deployment::geocoding({server.url("/places/"), TOKEN});
    // Takes the place of the fake bound in SetUp, and must do so before the manager starts its
    // lookup.
    Services::bind<HttpClient>(std::make_shared<CurlHttpClient>());
    location->moveTo(43.5, -77.25);
    startManager();
    // Frames advance only simulated time, while the reply arrives in real time, so each round also
    // sleeps. The loop ends as soon as the name is there and gives up after about 3 s of sleeping.
    for (int i = 0; i < 600 && ConstantsApp::CURRENT_PLACE_NAME.empty(); ++i) {
        runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Rochester, United States");
    ASSERT_EQ(server.targets().size(), 1u);
    // Shows that the token was really sent; without this the log checks below could pass simply
    // because it was never used.
    EXPECT_NE(server.targets()[0].find(TOKEN), std::string::npos);
    // Two searches, for the parameter name and for the start of the token, so a shortened token or
    // address in the log is found too.
    for (const auto& line : log->lines()) EXPECT_EQ(line.text.find("access_token"), std::string::npos) << line.text;
    for (const auto& line : log->lines()) EXPECT_EQ(line.text.find("pk.eyJ"), std::string::npos) << line.text;
}

// A photo pinned while the location still looks for its first fix is stored where that fix
// puts the user, not at 0, 0.
TEST_F(LocationManagerTest, APhotoPinnedBeforeTheFirstFixIsSavedAgainWithItAndItsPlaceName) {
    testing_support::TempDir data;
    // Set before Load, so the photo list is read from and saved to the temporary folder.
    engine::DataFolders::persistent(data.path());
    PlayerData::Load();
    location->statusAfterStart = LocationStatus::Initializing;
    http->respondText(ENDPOINT, R"({"features":[{"id":"place.1","text":"Oswego"},{"id":"country.2","text":"United States"}]})");
    startManager();
    ASSERT_EQ(ConstantsApp::CURRENT_LATITUDE, 0.0f) << "no fix yet";
    auto picture = std::make_shared<engine::Texture>(4, 4);
    // The position passed here is 0, 0, which the record treats as no position yet; that is what
    // marks it for completion when the first fix comes.
    const auto early = PlayerData::AddNewPhoto(picture, ConstantsApp::CURRENT_LATITUDE, ConstantsApp::CURRENT_LONGITUDE,
                                               glm::vec3(0, 0, 1), glm::quat(1, 0, 0, 0), false, 1.0f);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->hasPosition());
    EXPECT_TRUE(early->prettyPlace.empty()) << "no place is known yet";

    location->moveTo(43.5, -77.25, 8);
    // The status changes after the move, so the position is already in place when the manager
    // first sees the service running.
    location->setStatus(LocationStatus::Running);
    for (int frame = 0; frame < 180 && ConstantsApp::CURRENT_PLACE_NAME.empty(); ++frame) runFrame();
    ASSERT_FLOAT_EQ(ConstantsApp::CURRENT_LATITUDE, 43.5f);
    EXPECT_TRUE(early->hasPosition());
    // Compared exactly, which works because 43.5 and -77.25 have no rounding in a float.
    EXPECT_EQ(early->latitude, 43.5f);
    EXPECT_EQ(early->longitude, -77.25f);
    // The geocoder answers after the fix was applied and saved: its name reaches the photo too.
    ASSERT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Oswego, United States");
    EXPECT_EQ(early->prettyPlace.str(), "Oswego, United States");
    // Reads the stored text and not the record in memory, so a photo that was updated but never
    // saved again would fail here.
    const std::string saved = engine::PreferenceStore::getString("photos");
    EXPECT_NE(saved.find("<latitude>43.5</latitude>"), std::string::npos) << "saved with it";
    EXPECT_NE(saved.find("<prettyPlace>Oswego, United States</prettyPlace>"), std::string::npos)
        << "saved with its place name";
}

namespace {

// A complete answer that would give a name if it were read. A refusal can therefore come only from
// the HTTP status and not from the body.
constexpr const char* SERVER_ERROR_BODY =
    R"({"features":[{"id":"place.1","text":"ServerErrorTown"},{"id":"region.2","text":"Ile-de-France"},)"
    R"({"id":"country.3","text":"France"}]})";

// A status and whether the body sent with it may become the place name.
struct StatusCase {
    long status;
    bool givesName;
};

// Statuses a geocoder or a proxy in front of it may answer with a JSON body: only 2xx is an answer.
const StatusCase STATUSES[] = {
    {200, true},  {203, true},  {101, false}, {199, false}, {301, false}, {304, false}, {400, false},
    {401, false}, {404, false}, {429, false}, {500, false}, {502, false}, {503, false}, {0, false},
};

}  // namespace

TEST_F(LocationManagerTest, OnlyA2xxAnswerGivesAPlaceNameAnyOtherKeepsThePreviousOne) {
    location->moveTo(48.85, 2.35);
    // One manager serves the whole table: the first case starts it, and each later one makes it
    // check again through a focus notice.
    bool started = false;
    for (const StatusCase& c : STATUSES) {
        // Name and log are reset in each round, otherwise the result of an earlier status could
        // satisfy the checks of this one.
        ConstantsApp::CURRENT_PLACE_NAME = "Earlier, Place";
        log->clear();
        http->respondText(ENDPOINT, SERVER_ERROR_BODY, c.status);
        if (!started) startManager();
        else engine::Application::notify(engine::Application::Notice::FocusGained);
        started = true;
        runFrames(3);
        EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME,
                  c.givesName ? "ServerErrorTown, Ile-de-France, France" : "Earlier, Place")
            << "HTTP " << c.status;
        if (!c.givesName) {
            // The status is part of the message, including 0.
            EXPECT_TRUE(log->contains("Place name lookup failed: the server answered HTTP " + std::to_string(c.status)))
                << "HTTP " << c.status;
        }
    }
}

// The same against a real HTTP client and server: what the client makes of each status (a 301
// without a Location header comes back as it is) reaches the reply handling unchanged.
TEST_F(LocationManagerTest, OnlyA2xxAnswerFromARealServerOnLoopbackGivesAPlaceName) {
    const long statuses[] = {200, 301, 404, 500, 503};
    testing_support::LoopbackHttpServer server;
    // Each status gets a path of its own, so changing the endpoint is enough to choose the answer.
    for (long status : statuses)
        server.route("/s" + std::to_string(status) + "/2.35,48.85.json",
                     [status](testing_support::LoopbackHttpServer&, int fd, const std::string&) {
                         // The handler runs after the loop has moved on, so it holds its own copy
                         // of the status.
                         testing_support::LoopbackHttpServer::reply(fd, static_cast<int>(status), SERVER_ERROR_BODY);
                     });
    server.start();
    Services::bind<HttpClient>(std::make_shared<CurlHttpClient>());
    location->moveTo(48.85, 2.35);
    bool started = false;
    for (long status : statuses) {
        ConstantsApp::CURRENT_PLACE_NAME = "Earlier, Place";
        log->clear();
        // Set before the check is triggered, because the query is built from the current endpoint.
        Deployment::geocoding({server.url("/s" + std::to_string(status) + "/"), TOKEN});
        // Taken before the check so that exactly one more request is expected afterwards. A retry,
        // or a redirect followed to another address, would add a second.
        const size_t asked = server.targets().size();
        if (!started) startManager();
        else engine::Application::notify(engine::Application::Notice::FocusGained);
        started = true;
        // Waits for either outcome, a new name or a logged failure, with the same real-time limit
        // as the loopback test above.
        for (int i = 0; i < 600 && ConstantsApp::CURRENT_PLACE_NAME == "Earlier, Place" &&
                        !log->contains("Place name lookup failed");
             ++i) {
            runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(server.targets().size(), asked + 1) << "HTTP " << status;
        if (status == 200) {
            EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "ServerErrorTown, Ile-de-France, France");
        } else {
            EXPECT_EQ(ConstantsApp::CURRENT_PLACE_NAME, "Earlier, Place") << "HTTP " << status;
            EXPECT_TRUE(log->contains("Place name lookup failed: the server answered HTTP " + std::to_string(status)))
                << "HTTP " << status;
        }
    }
}

// The bound counts bytes, not characters, and a cut moves back to the start of the character it
// would split. A name of exactly the bound stays whole and one byte more loses that byte.
TEST(LocationManagerPlaceName, AReceivedNameIsBoundedAtACharacterBoundary) {
    const size_t max = photos::PLACE_NAME_MAX_BYTES;
    ASSERT_GE(max, 200u) << "room for any real place name";
    ASSERT_LE(max, 1000u);
    struct Case {
        std::string name, kept;
    };
    const Case cases[] = {
        {"Rochester, New York, United States", "Rochester, New York, United States"},
        {std::string(max, 'a'), std::string(max, 'a')},
        {std::string(max + 1, 'a'), std::string(max, 'a')},
        // "é" is two bytes: a cut through the last one would leave half of it.
        {"a" +
             [&] {
                 // With a bound of 200 this gives 200 bytes, 201 with the leading "a", so the
                 // bound falls between the two bytes of the last character.
                 std::string e;
                 while (e.size() < max) e += "\xc3\xa9";
                 return e;
             }(),
         "a" +
             [&] {
                 // For the same 200 this stops at 198, so 199 bytes are kept: the split character
                 // is dropped whole instead of filling the bound.
                 std::string e;
                 while (e.size() + 2 < max) e += "\xc3\xa9";
                 return e;
             }()},
        // A four-byte character across the bound goes whole.
        {std::string(max - 2, 'b') + "\xf0\x9f\x8f\x94" + "tail", std::string(max - 2, 'b')},
    };
    for (const Case& c : cases) EXPECT_EQ(photos::boundPlaceName(c.name), c.kept) << c.name.size();
}

// Follows an oversized name through the whole lookup, where the test above calls the bounding
// function alone.
TEST_F(LocationManagerTest, AMegabyteNameFromTheGeocoderIsKeptToItsBound) {
    std::string huge;
    while (huge.size() < 1'000'000) huge += "Saint-Rémy-de-Provence ";
    ConstantsApp::CURRENT_PLACE_NAME = "Earlier, Place";
    location->moveTo(43.79, 4.83);
    http->respondText(ENDPOINT, R"({"features":[{"id":"place.1","text":")" + huge + R"("}]})");
    startManager();
    runFrames(3);
    const std::string& name = ConstantsApp::CURRENT_PLACE_NAME;
    EXPECT_LE(name.size(), photos::PLACE_NAME_MAX_BYTES);
    // A UTF-8 character has at most four bytes, so stepping back to its start gives up no more
    // than three.
    EXPECT_GE(name.size(), photos::PLACE_NAME_MAX_BYTES - 3);
    // The name must be an unchanged beginning of the text sent; the separator that normally
    // follows a place falls beyond the cut.
    EXPECT_EQ(huge.rfind(name, 0), 0u) << "a start of the name the geocoder gave";
    EXPECT_NE(static_cast<unsigned char>(name.back()) & 0xC0, 0x80u) << "never half a character";
    EXPECT_TRUE(log->contains("The place name of "));
}

// A geocoder's answer is outside text: what it names can forge nothing in the log.
TEST_F(LocationManagerTest, AForgedPlaceNameLogsAsOneQuotedLine) {
    location->moveTo(1, 2);
    // The raw string leaves the escapes to the JSON reader, which turns them into a real line
    // break, an escape character and a right-to-left override.
    http->respondText(ENDPOINT,
                      R"({"features":[{"id":"place.1","text":"Town\nERROR injected line\u001b[2J\u202eevil"}]})");
    startManager();
    runFrames(3);
    // The stored name keeps these characters as they came; only its form in the log is escaped.
    ASSERT_EQ(ConstantsApp::CURRENT_PLACE_NAME,
              "Town\nERROR injected line\x1b[2J\u202e"
              "evil, ");
    // The doubled backslashes stand for single ones in the log, where the name appears in quotes
    // with visible escapes. A count of one means it was logged in a single line.
    EXPECT_EQ(log->count("\"Town\\nERROR injected line\\x1b[2J\\u202eevil, \""), 1u);
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find('\x1b'), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("\u202e"), std::string::npos) << line.text;
        // Had the line break gone through raw, the forged text would stand at the start of a line
        // of its own.
        EXPECT_NE(line.text.rfind("ERROR injected", 0), 0u) << line.text;
    }
}
