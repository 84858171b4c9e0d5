// The saved photo list's XML form, without the peer: exact layout, value texts, and what reading
// takes, skips and refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "photos/PhotoData.h"
#include "photos/XmlObjectSerializer.h"
#include "photos/XmlValueText.h"
#include "photos_library/SameRecords.h"

using photos::xmlDeserialize;
using photos::xmlSerialize;
using photos_testing::sameRecords;

namespace {

// Pins down the XML text of a photo list in both directions. Built records go through xmlSerialize
// and the text is compared, or hand-written text goes through xmlDeserialize and the records,
// nulls or error message are checked. The code for single values is also called directly, since a
// list is only as exact as the texts of its fields. kHead and list() supply the declaration and
// root element, so a case spells out just its records.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
    "<ArrayOfPhotoData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// The body brings its own leading line break and indentation. An empty list cannot be built this
// way, because the writer then closes the root within its opening tag.
std::string list(const std::string& body) { return std::string(kHead) + body + "\n</ArrayOfPhotoData>"; }

}  // namespace

// The whole string is compared, so element order and indentation count too. Angle brackets and
// ampersands are escaped in text, while quotes and é stay as they are.
TEST(PhotoListXml, WritesTheSerialisersLayoutFieldByField) {
    auto taken = std::make_shared<PhotoData>(
        "2019-05-04T17:03:093", 48.8584f, 2.2945f, SerializableVector3(0.5f, -1.25f, 2),
        SerializableQuaternion(0, 0.70710677f, 0, 0.70710677f), 3, "Caf\xC3\xA9 <Tour> & \"Eiffel\"", "", 1);
    taken->starred = true;
    // The default record has null strings, which leave no element at all, while the empty
    // customDate of the first record is written as an empty element.
    const PhotoList photos{taken, std::make_shared<PhotoData>()};
    EXPECT_EQ(xmlSerialize(photos), list(R"(
  <PhotoData>
    <uid>2019-05-04T17:03:093</uid>
    <customDate />
    <latitude>48.8584</latitude>
    <longitude>2.2945</longitude>
    <position>
      <x>0.5</x>
      <y>-1.25</y>
      <z>2</z>
    </position>
    <rotation>
      <x>0</x>
      <y>0.70710677</y>
      <z>0</z>
      <w>0.70710677</w>
    </rotation>
    <starred>true</starred>
    <prettyPlace>Café &lt;Tour&gt; &amp; "Eiffel"</prettyPlace>
    <sessionID>3</sessionID>
    <scale>1</scale>
  </PhotoData>
  <PhotoData>
    <latitude>0</latitude>
    <longitude>0</longitude>
    <position>
      <x>0</x>
      <y>0</y>
      <z>0</z>
    </position>
    <rotation>
      <x>0</x>
      <y>0</y>
      <z>0</z>
      <w>0</w>
    </rotation>
    <starred>false</starred>
    <sessionID>0</sessionID>
    <scale>1</scale>
  </PhotoData>)"));

    EXPECT_EQ(
        xmlSerialize(PhotoList{}),
        "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ArrayOfPhotoData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" />");
    // A null entry keeps its place as an element marked nil, so the entries after it do not shift.
    EXPECT_EQ(xmlSerialize(PhotoList{nullptr}), list("\n  <PhotoData xsi:nil=\"true\" />"));
}

TEST(PhotoListXml, FloatsAreTheShortestTextThatReadsBackInTheSerialisersLayout) {
    const float inf = std::numeric_limits<float>::infinity();
    // Exponent form depends on the digits as well as the size: 1.5e7f gives 1.5E+07, yet 12345678
    // stays plain. 123456792 becomes 123456790 because the eight digits 12345679 already single
    // out that float, whose neighbours lie 8 apart, and a zero fills the last place.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.70710677f, "0.70710677"},
        {179.99998f, "179.99998"},
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {0, "0"},
        {100, "100"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {1e-7f, "1E-07"},
        {1.2345e-5f, "1.2345E-05"},
        {1234567, "1234567"},
        {1e7f, "1E+07"},
        {1.5e7f, "1.5E+07"},
        {12345678, "12345678"},
        {123456792, "123456790"},
        {4.2e9f, "4.2E+09"},
        {1e21f, "1E+21"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::lowest(), "-3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::min(), "1.1754944E-38"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) {
        std::string text;
        photos::appendFloatText(text, c.value);
        EXPECT_EQ(text, c.text);
        const auto back = photos::parseFloatText(text);
        ASSERT_TRUE(back) << text;
        // Plain == would fail for NaN, which never equals itself, and would take 0 for -0.
        EXPECT_TRUE(photos_testing::sameFloat(*back, c.value)) << text;
    }
}

TEST(PhotoListXml, EveryFloatReadsBackFromItsTextAndFromTheNineDigitsOfTheSerialiser) {
    // The fixed seed makes a failure repeat with the same values. It must not be zero: the three
    // shift steps would then give zero for the whole loop.
    uint32_t bits = 2463534242u;
    for (int i = 0; i < 300000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 17;
        bits ^= bits << 5;
        const float value = std::bit_cast<float>(bits);
        std::string text;
        photos::appendFloatText(text, value);
        const auto back = photos::parseFloatText(text);
        ASSERT_TRUE(back && photos_testing::sameFloat(*back, value)) << text;
        // Nine significant digits are enough to identify a finite float. Infinities and NaN are
        // left out because printf has its own spelling, such as NAN for NaN.
        if (std::isfinite(value)) {
            char nine[32];
            std::snprintf(nine, sizeof nine, "%.9G", value);
            const auto fromNine = photos::parseFloatText(nine);
            ASSERT_TRUE(fromNine && photos_testing::sameFloat(*fromNine, value)) << nine;
        }
    }
}

TEST(PhotoListXml, ValueTextsReadAsTheSerialiserReadsThem) {
    // nullopt marks a refused text. Underflow and overflow differ: 1E-46 reads as 0, while 1E+39
    // and 3.4028236E+38, which rounds past the largest float, are refused.
    const struct {
        const char* text;
        std::optional<float> value;
    } floats[] = {
        {" 2.5\n", 2.5f},
        {"+1.5", 1.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e5", 1e5f},
        {"0.707106769", 0.70710677f},
        {"Infinity", std::numeric_limits<float>::infinity()},
        {"1E-46", 0.0f},
        {"", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1E+39", std::nullopt},
        {"3.4028236E+38", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : floats) {
        const auto value = photos::parseFloatText(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
        if (value) {
            EXPECT_EQ(*value, *c.value) << c.text;
        }
    }
    EXPECT_EQ(photos::parseIntText(" +7 "), 7);
    EXPECT_EQ(photos::parseIntText("-2147483648"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(photos::parseIntText("007"), 7);
    for (const char* bad : {"2147483648", "1.0", "", "+-1", "0x1"}) EXPECT_FALSE(photos::parseIntText(bad)) << bad;
    EXPECT_EQ(photos::parseBoolText(" true "), true);
    EXPECT_EQ(photos::parseBoolText("1"), true);
    EXPECT_EQ(photos::parseBoolText("0"), false);
    for (const char* bad : {"True", "yes", ""}) EXPECT_FALSE(photos::parseBoolText(bad)) << bad;
}

TEST(PhotoListXml, ReadingSkipsTheUnknownKeepsTheFirstOfRepeatsAndDefaultsTheMissing) {
    // The first record checks several rules at once: its elements are out of order, w is unknown
    // inside a position, and prettyPlace is joined from plain text, character references and CDATA
    // with its outer spaces kept. Number texts are trimmed instead.
    const auto read = xmlDeserialize<PhotoList>(list(R"(
  <Comment>not a photo</Comment>
  <PhotoData>
    <scale> 2.5 </scale>
    <future><nested>1</nested></future>
    <uid>2019-05-04T17:03:093</uid>
    <uid>2000-01-01T00:00:001</uid>
    <position><w>9</w><y>2</y></position>
    <prettyPlace>  Caf&#xE9;&#xD;&#xA;<![CDATA[<b>]]>x  </prettyPlace>
    <customDate>   </customDate>
  </PhotoData>
  <PhotoData xsi:nil="true" />
  <PhotoData />)"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    auto expected = std::make_shared<PhotoData>();
    expected->uid = "2019-05-04T17:03:093";
    expected->position.y = 2;
    expected->prettyPlace = "  Caf\xC3\xA9\r\n<b>x  ";
    expected->customDate = "";  // white space alone is no text, as the serialiser reads it
    expected->scale = 2.5f;
    EXPECT_TRUE(sameRecords(*read, PhotoList{expected, nullptr, std::make_shared<PhotoData>()}));
}

TEST(PhotoListXml, TextThatIsNotAPhotoListIsRefusedWithTheReason) {
    // Each reason is a part of the message, searched for below. One bad value refuses the whole
    // list, and an empty latitude is an error although a missing one takes the default.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "No document element"},
        {"<ArrayOfPhotoData><PhotoData>", "not well-formed"},
        {"<?xml version=\"1.0\"?><ArrayOfString />", "<ArrayOfString> was not expected"},
        {"<ArrayOfPhotoData xmlns=\"urn:other\" />", "was not expected"},
        {list("<PhotoData><latitude>north</latitude></PhotoData>"), "\"north\" in <latitude> is not a valid float"},
        {list("<PhotoData><latitude /></PhotoData>"), "\"\" in <latitude> is not a valid float"},
        {list("<PhotoData><sessionID>1.5</sessionID></PhotoData>"), "is not a valid int"},
        {list("<PhotoData><starred>yes</starred></PhotoData>"), "is not a valid boolean"},
        {list("<PhotoData><uid>a<b />c</uid></PhotoData>"), "<uid> holds an element"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(xmlDeserialize<PhotoList>(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

TEST(PhotoListXml, EveryTextComesBackAsWrittenOrAsTheReplacementCharacter) {
    auto record = std::make_shared<PhotoData>();
    record->uid = "";
    // An XML parser turns a literal carriage return into a line feed, so these come back only if
    // the writer escapes them. The entity already in the text must be escaped again, or it would
    // return as a bare ampersand.
    record->prettyPlace = "tab\tcr\rcrlf\r\nlf\n]]> &amp; \xF0\x9F\x98\x80";
    // The literal is split because a hex escape takes in the hex digits after it: joined to the
    // first piece, ctl would lose its c. The pieces end in control characters, a stray
    // continuation byte, a three-byte sequence cut after two, an encoded surrogate and U+FFFF.
    record->customDate =
        "nul\x01"
        "ctl\x1F"
        "lone\x80"
        "cut\xE6\x97"
        "surrogate\xED\xA0\x80"
        "nonchar\xEF\xBF\xBF";
    const std::string text = xmlSerialize(PhotoList{record});
    EXPECT_NE(text.find("<uid />"), std::string::npos);
    const auto back = xmlDeserialize<PhotoList>(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0]->prettyPlace.str(), record->prettyPlace.str());
    // A control character becomes one replacement character, but a malformed or forbidden sequence
    // gives one for each byte: two for the cut one, three for the surrogate.
    EXPECT_EQ((*back)[0]->customDate.str(),
              "nul\xEF\xBF\xBD"
              "ctl\xEF\xBF\xBD"
              "lone\xEF\xBF\xBD"
              "cut\xEF\xBF\xBD\xEF\xBF\xBD"
              "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "nonchar\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_FALSE((*back)[0]->uid.isNull());
    EXPECT_TRUE((*back)[0]->uid.empty());
}
