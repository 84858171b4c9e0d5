// The saved photo list against the platform's own XML object serialiser (Mono): each side reads
// what the other wrote to the same values, and our text has the serialiser's form line for line,
// float text aside (we write the shortest text that reads back; it writes nine digits at times).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "photos/XmlObjectSerializer.h"
#include "photos/XmlValueText.h"
#include "photos_library/MonoPeer.h"
#include "photos_library/SameRecords.h"
#include "support/TempDir.h"

using namespace photos_testing;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "<x>0.707106769</x>" -> the float inside, when the line is one element holding a float.
std::optional<float> floatElementValue(const std::string& line) {
    const size_t open = line.find('<'), close = line.find('>'), end = line.rfind("</");
    if (open == std::string::npos || close == std::string::npos || end == std::string::npos || end <= close)
        return std::nullopt;
    const std::string name = line.substr(open + 1, close - open - 1);
    static const std::set<std::string> floatFields = {"latitude", "longitude", "x", "y", "z", "w", "scale"};
    if (!floatFields.count(name)) return std::nullopt;
    return photos::parseFloatText(line.substr(close + 1, end - close - 1));
}

class MonoPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        peer = std::make_unique<MonoPeer>(dir.path());
        if (!peer->available()) GTEST_SKIP() << peer->whyNot();
    }

    // Mono reads the list from file and lists the values it got.
    PhotoList monoReads(const std::string& xml) {
        writeFile(dir.file("ours.xml"), xml);
        const ProgramResult read = peer->run({"read", dir.file("ours.xml"), dir.file("ours.txt")});
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return parsePeerValues(readFile(dir.file("ours.txt")));
    }

    testing_support::TempDir dir;
    std::unique_ptr<MonoPeer> peer;
};

}  // namespace

TEST_F(MonoPeerTest, EachSideReadsTheOthersListToTheSameValuesAndTheTextMatchesLineForLine) {
    const ProgramResult written = peer->run({"fixture", dir.file("mono.xml"), dir.file("fixture.txt")});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const std::string monoText = readFile(dir.file("mono.xml"));
    const PhotoList fixture = parsePeerValues(readFile(dir.file("fixture.txt")));
    ASSERT_GT(fixture.size(), 50u);

    std::string error;
    const auto ours = photos::xmlDeserialize<PhotoList>(monoText, &error);
    ASSERT_TRUE(ours) << error;
    EXPECT_TRUE(sameRecords(*ours, fixture)) << "we read Mono's list";

    const std::string ourText = photos::xmlSerialize(fixture);
    EXPECT_TRUE(sameRecords(monoReads(ourText), fixture)) << "Mono reads our list";

    const auto monoLines = lines(monoText), ourLines = lines(ourText);
    ASSERT_EQ(ourLines.size(), monoLines.size());
    int floatsWrittenShorter = 0;
    for (size_t i = 0; i < ourLines.size(); ++i) {
        if (ourLines[i] == monoLines[i]) continue;
        const auto mine = floatElementValue(ourLines[i]), theirs = floatElementValue(monoLines[i]);
        ASSERT_TRUE(mine && theirs) << "line " << i + 1 << ":\n  ours: " << ourLines[i] << "\n  Mono: " << monoLines[i];
        EXPECT_TRUE(sameFloat(*mine, *theirs)) << "line " << i + 1;
        EXPECT_LE(ourLines[i].size(), monoLines[i].size()) << "line " << i + 1 << ": ours is not the shorter text";
        ++floatsWrittenShorter;
    }
    EXPECT_GT(floatsWrittenShorter, 0) << "the fixture has floats Mono writes with nine digits";
    EXPECT_NE(ourText.find("<y>1E-07</y>"), std::string::npos);
    EXPECT_NE(ourText.find("<y>3.4028235E+38</y>"), std::string::npos);
    EXPECT_NE(ourText.find("<x>0.70710677</x>"), std::string::npos);
    EXPECT_NE(ourText.find("<z>179.99998</z>"), std::string::npos);
}

TEST_F(MonoPeerTest, TextsThatTheSerialiserWouldMangleReachMonoIntact) {
    // A carriage return written raw comes back as a line feed from any XML reader; ours is
    // written as a character reference. Characters XML cannot carry at all become U+FFFD rather
    // than making the whole list unreadable.
    auto record = std::make_shared<PhotoData>();
    record->uid = "2021-02-03T04:05:067";
    record->prettyPlace = "line one\r\nline two\rend";
    record->customDate =
        "bell\x07"
        "and broken \xC3(";
    const PhotoList list{record};

    const PhotoList back = monoReads(photos::xmlSerialize(list));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->prettyPlace.str(), "line one\r\nline two\rend");
    EXPECT_EQ(back[0]->customDate.str(),
              "bell\xEF\xBF\xBD"
              "and broken \xEF\xBF\xBD(");

    const auto ours = photos::xmlDeserialize<PhotoList>(photos::xmlSerialize(list));
    ASSERT_TRUE(ours);
    EXPECT_TRUE(sameRecords(*ours, back));
}
