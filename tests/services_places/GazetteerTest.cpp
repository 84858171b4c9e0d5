// The offline gazetteer: the place that names a position, the file checks, and the names it
// gives with the build's GeoNames data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "services/Services.h"
#include "services/places/PlaceNames.h"
#include "services/places/linux/GazetteerIndex.h"
#include "services/places/linux/GazetteerPlaceNames.h"
#include "services_places/GazetteerFile.h"
#include "support/TempDir.h"

using namespace services;
using testing_support::TempDir;
using testing_support::TestPlace;

namespace {

// Writes the places to a file in the test's own folder and opens an index on it. The file name is
// fixed, so a second call with the same folder overwrites the first file.
std::shared_ptr<const GazetteerIndex> indexOf(const TempDir& dir, const std::vector<TestPlace>& places) {
    const std::string path = dir.file("places.bin");
    testing_support::writeBytes(path, testing_support::gazetteerBytes(places));
    return std::make_shared<const GazetteerIndex>(path);
}

// A city with a hamlet inside it and a town on its edge, and a village far off.
const std::vector<TestPlace> CITY_AND_TOWN = {
    {48.85341, 2.3488, 2138551, "Paris", "Île-de-France", "FR"},
    {48.857, 2.300, 1500, "Hamlet", "Île-de-France", "FR"},
    {48.8239, 2.2700, 68000, "Issy", "Île-de-France", "FR"},
    {47.0, 2.0, 1500, "Far", "", "FR"},
};

}  // namespace

TEST(PlaceNameJoin, HasTheOnlineAnswersForm) {
    struct Case {
        const char *place, *region, *country, *joined;
    };
    // An empty region disappears together with its comma, but an empty country leaves the trailing
    // comma and space in place. With nothing to name, the result is empty and not a row of commas.
    for (const Case& c : {Case{"Paris", "Île-de-France", "France", "Paris, Île-de-France, France"},
                          Case{"Vaduz", "", "Liechtenstein", "Vaduz, Liechtenstein"},
                          Case{"Paris", "Île-de-France", "", "Paris, Île-de-France, "}, Case{"", "", "", ""}})
        EXPECT_EQ(joinPlaceName(c.place, c.region, c.country), c.joined) << c.joined;
}

TEST(GazetteerIndex, ACityNamesItsHeartAndTheTownItsOwnStreets) {
    TempDir dir;
    auto index = indexOf(dir, CITY_AND_TOWN);
    ASSERT_TRUE(index->isOpen()) << index->why();
    struct Case {
        double latitude, longitude;
        const char* name;  // nullptr: nothing within reach
    };
    // The tower is about 4 km from the point of Paris and half a kilometre from the hamlet's, yet
    // Paris must win, so distance alone cannot decide. Size alone cannot either: Issy, less than 7
    // km from the far larger city, keeps its own centre.
    for (const Case& c : {
             Case{48.8584, 2.2945, "Paris"},  // the tower: half a kilometre from the hamlet's point
             Case{48.8239, 2.2700, "Issy"},   // in the town itself
             Case{48.86, 2.35, "Paris"},
             Case{47.01, 2.01, "Far"},
             Case{45.0, -30.0, nullptr},  // open sea
         }) {
        const gazetteer::Place* p = index->nearest(c.latitude, c.longitude);
        // Out of reach is a null pointer and not the least distant place, so it is checked before
        // the name is read.
        if (!c.name) {
            EXPECT_EQ(p, nullptr) << c.latitude << "," << c.longitude;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(index->nameOf(*p), c.name);
    }
}

TEST(GazetteerIndex, FindsPlacesAcrossCellAndDateLineEdges) {
    TempDir dir;
    // Each place lies just across an edge from the position asked for below. A search of the
    // position's own cell alone would miss both, and a plain difference of longitudes would put
    // the first almost 360° away.
    auto index = indexOf(dir, {{-17.7, 179.99, 5000, "East", "", "FJ"}, {0.49, 10.0, 5000, "Edge", "", "GA"}});
    ASSERT_TRUE(index->isOpen());
    const gazetteer::Place* east = index->nearest(-17.7, -179.99);  // two kilometres away, across 180°
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(index->nameOf(*east), "East");
    const gazetteer::Place* edge = index->nearest(0.51, 10.0);  // the next cell up
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(index->nameOf(*edge), "Edge");
    // NaN compares false with everything and has no meaningful cell number, so it has to give no
    // place.
    EXPECT_EQ(index->nearest(NAN, 10.0), nullptr);
}

TEST(GazetteerIndex, PlacesInABoxComeLargestFirstAboveAPopulation) {
    TempDir dir;
    auto index = indexOf(dir, CITY_AND_TOWN);
    std::vector<std::string> seen;
    // The box is given as south, west, north, east, followed by the smallest population. The
    // hamlet lies inside but has only 1500 people; the far village is outside the box as well.
    index->forEachIn(48.5, 2.0, 49.0, 2.5, 50000, [&](const gazetteer::Place& p) { seen.push_back(index->nameOf(p)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Paris", "Issy"}));
    seen.clear();
    // Raising the limit above Issy's 68000 leaves only the city.
    index->forEachIn(48.5, 2.0, 49.0, 2.5, 100000, [&](const gazetteer::Place& p) { seen.push_back(index->nameOf(p)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Paris"}));
}

TEST(GazetteerIndex, RefusesFilesThatAreNotWholeGazetteers) {
    TempDir dir;
    // Each damaged file is made from this whole one, so a refusal can only come from the one thing
    // changed.
    std::string good = testing_support::gazetteerBytes(CITY_AND_TOWN);
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string badName = good;
    {
        // Points the first place's name at offset 2^30, far beyond the strings, while the header
        // stays correct, so only a check of the records themselves can find it. The structures are
        // copied out and back because bytes in a string need not be aligned for them.
        gazetteer::Header h;
        std::memcpy(&h, badName.data(), sizeof h);
        gazetteer::Place p;
        std::memcpy(&p, badName.data() + h.placesOffset, sizeof p);
        p.name = 1u << 30;
        std::memcpy(badName.data() + h.placesOffset, &p, sizeof p);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"cut short", good.substr(0, good.size() / 2)}, Case{"another file", wrongMagic},
                          Case{"a name outside", badName}, Case{"empty", ""}}) {
        testing_support::writeBytes(dir.file("bad.bin"), c.bytes);
        // The index lives for one pass of the loop, and the next pass writes its own bytes under
        // the same name.
        GazetteerIndex index(dir.file("bad.bin"));
        EXPECT_FALSE(index.isOpen()) << c.what;
        EXPECT_FALSE(index.why().empty()) << c.what;
        // A query on an index that did not open finds nothing, so callers need not ask isOpen
        // first.
        EXPECT_EQ(index.nearest(48.85, 2.35), nullptr) << c.what;
    }
    GazetteerIndex missing(dir.file("none.bin"));
    EXPECT_FALSE(missing.isOpen());
    // The same holds one layer up: without data there is no name, and no credit for data that is
    // not there.
    GazetteerPlaceNames names(std::make_shared<const GazetteerIndex>(dir.file("none.bin")));
    EXPECT_EQ(names.placeName(48.85, 2.35, "en_US"), "");
    EXPECT_EQ(names.attribution(), "");
}

TEST(GazetteerPlaceNames, NamesTheCountryInTheUsersLanguage) {
    TempDir dir;
    GazetteerPlaceNames names(indexOf(dir, CITY_AND_TOWN));
    // The file holds only the code FR; the country's name is chosen by the culture, while place
    // and region stay as the file spells them.
    EXPECT_EQ(names.placeName(48.8584, 2.2945, "en_US"), "Paris, Île-de-France, France");
    EXPECT_EQ(names.placeName(48.8584, 2.2945, "de_DE"), "Paris, Île-de-France, Frankreich");
    // This village has no region, so its name joins the country directly.
    EXPECT_EQ(names.placeName(47.01, 2.01, "en_US"), "Far, France");
    EXPECT_EQ(names.placeName(45.0, -30.0, "en_US"), "");
    EXPECT_NE(names.attribution().find("GeoNames"), std::string::npos);
}

TEST(PlaceNamesRegistry, UnboundNamesNoPlaceAndSaysSoOnce) {
    // Attached before the first lookup, since the message is expected once in two calls. The test
    // needs a process in which no place names have been bound or asked for earlier.
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(Services::places().placeName(48.85, 2.35, "en_US"), "");
    EXPECT_EQ(Services::places().placeName(48.85, 2.35, "en_US"), "");
    EXPECT_EQ(log->count("Services: nothing is bound for the place names; it names no place"), 1u);
}

// With the GeoNames data that setup fetches: positions as a phone reports them (32-bit floats).
struct KnownPlace {
    // Also serves as the test's name, so it must be unique and made only of letters, digits and
    // underscores, as googletest requires.
    const char* what;
    float latitude, longitude;
    const char* culture;
    const char* name;
};

// googletest finds this function through the type's namespace and prints the short label with it;
// otherwise a failure would show the structure as raw bytes.
void PrintTo(const KnownPlace& k, std::ostream* os) { *os << k.what; }

class BuiltGazetteer : public ::testing::TestWithParam<KnownPlace> {};

TEST_P(BuiltGazetteer, NamesKnownPlaces) {
    const std::string path = testing_support::builtGazetteer();
    // A checkout without the fetched data skips these cases instead of failing them.
    if (path.empty()) GTEST_SKIP() << "no offline map data: scripts/setup.sh did not fetch it";
    GazetteerPlaceNames names(std::make_shared<const GazetteerIndex>(path));
    const KnownPlace& k = GetParam();
    // The floats widen to double here and keep their rounding, so the lookup gets positions
    // slightly off the decimal values written in the table.
    EXPECT_EQ(names.placeName(k.latitude, k.longitude, k.culture), k.name);
}

// The tower appears in three cultures to show that only the country changes with the language, and
// the ocean case expects an empty name. The lambda at the end names each test after its label
// instead of its number.
INSTANTIATE_TEST_SUITE_P(
    Places, BuiltGazetteer,
    ::testing::Values(KnownPlace{"EiffelTower", 48.8584f, 2.2945f, "en_US", "Paris, Île-de-France, France"},
                      KnownPlace{"EiffelTowerInFrench", 48.8584f, 2.2945f, "fr_FR", "Paris, Île-de-France, France"},
                      KnownPlace{"EiffelTowerInGerman", 48.8584f, 2.2945f, "de_DE", "Paris, Île-de-France, Frankreich"},
                      KnownPlace{"OperaHouse", -33.8568f, 151.2153f, "en_US", "Sydney, New South Wales, Australia"},
                      KnownPlace{"LibertyIsland", 40.6892f, -74.0445f, "en_US", "New York City, New York, United States"},
                      KnownPlace{"TokyoTower", 35.6586f, 139.7454f, "en_US", "Tokyo, Tokyo, Japan"},
                      KnownPlace{"OldPort", 43.2965f, 5.3698f, "en_US", "Marseille, Provence-Alpes-Côte d'Azur, France"},
                      // a numbered district of the city is named by the city
                      KnownPlace{"MarseillesNorthernDistricts", 43.3722f, 5.3539f, "en_US",
                                 "Marseille, Provence-Alpes-Côte d'Azur, France"},
                      KnownPlace{"OpenAtlantic", 0.0f, -30.0f, "en_US", ""}),
    [](const ::testing::TestParamInfo<KnownPlace>& info) { return std::string(info.param.what); });
