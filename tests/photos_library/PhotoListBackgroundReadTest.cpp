// The saved photo list read at the start without holding it up: read in pieces it yields what
// the one-document reader yields, for lists as written and for damaged ones; read on a worker
// its records come in once, after nothing, and nothing that needs them runs without them.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "app/ConstantsApp.h"
#include "engine/core/MainThread.h"
#include "photos/PhotoListInPieces.h"
#include "photos/PhotoListReading.h"
#include "photos_library/PhotoLibraryFixture.h"
#include "photos_library/SameRecords.h"

using photos_testing::photoRecord;

namespace {

// A list long enough to span several pieces, with a favourite, a date of its own, a place name
// that needs escaping, and a null entry among the records when asked for.
PhotoList longList(int count, bool withNull = false) {
    PhotoList list;
    for (int i = 0; i < count; ++i) {
        char uid[32];
        // The month moves on every 2000 records and the day every 72. Record 2016 gets month 1 +
        // 2016 / 2000 = 2 and day 1 + 28 % 28 = 1, so its uid is "2021-02-01T09:36:121". No two of
        // the first 3000 records share a uid.
        std::snprintf(uid, sizeof uid, "2021-%02d-%02dT%02d:%02d:%02d%d", 1 + i / 2000 % 12, 1 + i / 72 % 28,
                      i / 60 % 12, i % 60, i / 3 % 60, 1 + i % 9);
        auto record = photoRecord(uid, 43.5f + 0.001f * static_cast<float>(i % 97), -77.25f, 1 + i / 50,
                                  i % 5 == 0 ? "2020-06-15T10:05:00" : "");
        // The strides 5, 7 and 11 differ so that the features fall on different records. Record 0
        // has all three, so even a list of three carries a favourite, a date and text to escape.
        record->starred = i % 7 == 0;
        record->prettyPlace.setText(i % 11 == 0 ? "Fish & <Chips>\r\nLane " + std::to_string(i) : "Main Street");
        list.push_back(record);
        // The null follows the record at count / 2: a count of 3 gives four entries with the null
        // third, and 3000 gives 3001 entries.
        if (withNull && i == count / 2) list.push_back(nullptr);
    }
    return list;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text. Replacing "\n" with "\r\n" would otherwise find
    // the same line end again and never finish. For the same reason what must not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The same text with the n-th occurrence (from 0) of what replaced.
std::string replaceNth(std::string text, const std::string& what, const std::string& with, int n) {
    size_t at = text.find(what);
    // Counting starts at 0, so n = 2000 changes the 2001st occurrence. With fewer occurrences the
    // text comes back unchanged, and the case would then test nothing but the plain list.
    for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(what, at + 1);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

struct Input {
    const char* name;
    // A std::string, since some cases hold a NUL byte, at which a C string would end.
    std::string text;
};

std::vector<Input> inputs() {
    // The edits below start from serialized text, so each case differs from a list as written only
    // in what its name says.
    const std::string small = PlayerData::serialize(longList(3, true));
    const std::string big = PlayerData::serialize(longList(3000, true));  // about 1.8 MB: several pieces
    // Month 02 starts at record 2000, but day 01 comes round only at record 2016, so occurrence 0
    // of this text is already two thirds into the list.
    const std::string late = "<uid>2021-02-01T";                          // a record far into the list
    // No case says whether it should read: the one-document reader decides that. The hard ones for
    // a reader in pieces are record starts that start no record (in a comment or character data)
    // and damage that lies between two records, where a cut may fall.
    return {
        {"empty text", ""},
        {"an empty list", PlayerData::serialize(PhotoList{})},
        {"a short list", small},
        {"a long list", big},
        {"a long list with line ends of another platform", replaceAll(big, "\n", "\r\n")},
        {"a long list with a tab before a record", replaceNth(big, "\n  <PhotoData>", "\n\t<PhotoData>", 2000)},
        {"a value that does not read, far in", replaceNth(big, "<latitude>", "<latitude>abc", 2500)},
        {"a record cut short, far in", replaceNth(big, "</PhotoData>", "", 2400)},
        {"a record start inside a comment", replaceAll(big, "<sessionID>", "<!-- \n  <PhotoData> --><sessionID>")},
        {"a record start inside character data",
         replaceAll(big, "<prettyPlace>Main Street", "<prettyPlace><![CDATA[a\n  <PhotoData>b]]>")},
        {"a processing instruction inside", replaceNth(big, "<uid>", "<?xml version=\"1.0\"?><uid>", 2000)},
        {"a document type inside", replaceNth(big, "<uid>", "<!DOCTYPE x><uid>", 2000)},
        {"a NUL inside a record", replaceNth(big, late, std::string("\0", 1) + late, 0)},
        {"a NUL between records", replaceNth(big, "\n  <PhotoData>", std::string("\0", 1) + "\n  <PhotoData>", 2000)},
        {"a processing instruction between records",
         replaceNth(big, "\n  <PhotoData>", "<?xml version=\"1.0\"?>\n  <PhotoData>", 2000)},
        {"a document type between records", replaceNth(big, "\n  <PhotoData>", "<!DOCTYPE x>\n  <PhotoData>", 2000)},
        {"text cut in the middle", big.substr(0, big.size() / 2)},
        {"a list of another kind", replaceAll(big, "ArrayOfPhotoData", "ArrayOfOther")},
        {"a default namespace on the root",
         replaceNth(big, "<ArrayOfPhotoData ", "<ArrayOfPhotoData xmlns=\"urn:x\" ", 0)},
        {"a byte-order mark first", "\xEF\xBB\xBF" + big},
        {"something after the root", big + "<!-- end -->"},
        {"an unknown element and repeated fields",
         replaceAll(big, "<starred>", "<extra><uid>x</uid></extra><uid>again</uid><starred>")},
        {"a nested element where a value belongs", replaceNth(big, "<uid>", "<uid><b/>", 2100)},
    };
}

// Turns either outcome into one string, so a single comparison covers the records as well as the
// wording of the error. The error is left out when there is a list.
std::string describe(const std::optional<PhotoList>& list, const std::string& error) {
    return list ? PlayerData::serialize(*list) : "no list: " + error;
}

TEST(PhotoListInPieces, YieldsWhatTheOneDocumentReaderYields) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        std::string error;
        // The reference for this input: a list, or none with the reason in error.
        const std::optional<PhotoList> whole = photos::xmlDeserialize<PhotoList>(input.text, &error);
        for (int threads : {1, 3}) {
            // The reader in pieces may decline by returning no list. The text then goes to
            // readPhotoList, whose answer, with its error and text, is the one compared.
            const photos::ReadPhotoList read = [&] {
                photos::ReadPhotoList r;
                r.list = photos::readPhotoListInPieces(input.text, threads);
                return r.list ? r : photos::readPhotoList(input.text);
            }();
            EXPECT_EQ(describe(read.list, read.error), describe(whole, error)) << threads << " threads";
            // Only a failed read has to hand back its text; for a list that reads, nothing is
            // asked of read.text.
            if (!whole) {
                EXPECT_EQ(read.text, input.text) << "the text goes along to be kept aside";
            }
        }
    }
}

// The comparison above also accepts a reader in pieces that declines and falls back. Here there is
// no fallback, so an ordinary long list has to be read in pieces.
TEST(PhotoListInPieces, TakesAListAsWrittenWithoutTheOneDocumentReader) {
    const PhotoList list = longList(3000);
    const auto read = photos::readPhotoListInPieces(PlayerData::serialize(list), 3);
    ASSERT_TRUE(read);
    EXPECT_TRUE(photos_testing::sameRecords(*read, list));
}

class PhotoListBackgroundReadTest : public photos_testing::PhotoLibraryTest {
protected:
    // Unlike loadWith this loads nothing, so each test picks Load or LoadInBackground itself.
    void store(const PhotoList& list) { engine::PreferenceStore::setString("photos", PlayerData::serialize(list)); }
    // Drains the main thread's tasks until the list is in, or five seconds have passed.
    static bool drainUntilIn() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The records are handed over by a task on this thread, so waiting without draining would
        // not end. The time limit turns a read that never arrives into a failed test instead of a
        // hang.
        while (PlayerData::isLoadingPhotos()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            engine::MainThread::drain();
        }
        return true;
    }
};

TEST_F(PhotoListBackgroundReadTest, TheRecordsComeInOnceThroughTheMainThreadAfterAnyPutInMeanwhile) {
    const PhotoList stored = longList(2000);
    store(stored);
    PlayerData::LoadInBackground();
    // Holds however quick the worker is, because nothing has been drained on this thread yet.
    EXPECT_TRUE(PlayerData::isLoadingPhotos());
    const auto meanwhile = photoRecord("2022-01-01T10:00:001");
    PlayerData::photos.push_back(meanwhile);
    ASSERT_TRUE(drainUntilIn());
    // The stored records go in front of the one added meanwhile, which stays last: 2001 in all.
    PhotoList expected = stored;
    expected.push_back(meanwhile);
    EXPECT_TRUE(photos_testing::sameRecords(PlayerData::photos, expected));
    // Further drains give a leftover task the chance to add the records a second time.
    for (int i = 0; i < 3; ++i) engine::MainThread::drain();
    EXPECT_EQ(PlayerData::photos.size(), expected.size()) << "nothing comes in twice";

    // Taken before the worker's task ran: that task then finds nothing to do.
    PlayerData::LoadInBackground();
    // Takes the records in on the spot, with no drain in between.
    PlayerData::AwaitPhotos();
    EXPECT_FALSE(PlayerData::isLoadingPhotos());
    for (int i = 0; i < 3; ++i) engine::MainThread::drain();
    // Only the 2000 stored records: the 2001 from the first round were replaced, not added to.
    EXPECT_TRUE(photos_testing::sameRecords(PlayerData::photos, stored));
    EXPECT_FALSE(log->contains("Failed to Deserialize")) << "the worker's task read nothing again";
}

TEST_F(PhotoListBackgroundReadTest, EverythingThatNeedsTheRecordsWaitsForThem) {
    const PhotoList stored = longList(2000);
    // Record 1 starts without a star, as 1 % 7 is not 0, so the star step has something to change.
    const std::string starredUid = stored[1]->uid.str();
    struct Step {
        const char* name;
        // A plain function pointer, so the steps capture nothing and get the uid as an argument.
        void (*act)(const std::string& uid);
        size_t expectedCount;
    };
    for (const Step& step : {
             Step{"a save", [](const std::string&) { EXPECT_TRUE(PlayerData::Save()); }, stored.size()},
             Step{"a star", [](const std::string& uid) { PlayerData::ChangePhotoStar(uid); }, stored.size()},
             Step{"a lookup", [](const std::string& uid) { EXPECT_TRUE(PlayerData::GetPhotoData(uid)); },
                  stored.size()},
             Step{"a new photo",
                  [](const std::string&) {
                      EXPECT_TRUE(PlayerData::AddNewPhoto(photos_testing::noiseTexture(8, 8), 1, 1, {}, {}, false, 1));
                  },
                  stored.size() + 1},
             Step{"a deletion", [](const std::string& uid) { PlayerData::DeletePhoto(uid); }, stored.size() - 1},
         }) {
        SCOPED_TRACE(step.name);
        // Puts all 2000 records back, since the step before may have added or deleted one.
        store(stored);
        ASSERT_TRUE(engine::PreferenceStore::save());
        PlayerData::LoadInBackground();
        // Runs with the read still open and no drain before it. A save that did not wait here
        // would write a list without the stored records over them.
        step.act(starredUid);
        // The step itself must have brought the records in, as nothing else on this thread did.
        EXPECT_FALSE(PlayerData::isLoadingPhotos());
        EXPECT_EQ(PlayerData::photos.size(), step.expectedCount);
        // What reached the disk holds every stored record.
        PlayerData::Save();
        // Replaces the list in memory with the stored one, so a record lost in saving shows in the
        // count.
        PlayerData::Load();
        EXPECT_EQ(PlayerData::photos.size(), step.expectedCount);
    }
}

TEST_F(PhotoListBackgroundReadTest, NearbyPhotosAreSettledOnTheStoredListNotOnOneStillBeingRead) {
    const float lat = 43.5f, lon = -77.25f;
    PhotoList stored = longList(2000);
    // Leaves every record 33.5 degrees of latitude from the position set below; record 0 is then
    // moved back onto it.
    for (const auto& record : stored) record->latitude = 10;  // far away but one
    stored[0]->latitude = lat;
    stored[0]->longitude = lon;
    store(stored);
    ConstantsApp::CURRENT_LATITUDE = lat;
    ConstantsApp::CURRENT_LONGITUDE = lon;
    PlayerData::LoadInBackground();
    // This call does not wait for the records. Its empty answer must not be remembered: the
    // position stays the same, and the same question has to find record 0 once the list is in.
    EXPECT_TRUE(PlayerData::GetNearbyPhotos().empty()) << "nothing is in yet";
    ASSERT_TRUE(drainUntilIn());
    const PhotoList nearby = PlayerData::GetNearbyPhotos();
    ASSERT_EQ(nearby.size(), 1u);
    EXPECT_EQ(nearby[0]->uid.str(), stored[0]->uid.str());
}

TEST_F(PhotoListBackgroundReadTest, AnUnreadableListReadOnAWorkerIsLoggedAndKeptAsideAsAtOnce) {
    for (const Input& input : inputs()) {
        std::string error;
        // Keeps only the inputs that the one-document reader refuses, and passes over the empty
        // text.
        if (photos::xmlDeserialize<PhotoList>(input.text, &error) || input.text.empty()) continue;
        SCOPED_TRACE(input.name);
        // Stored as raw text, since store() would serialize a readable list.
        engine::PreferenceStore::setString("photos", input.text);
        log->clear();
        PlayerData::Load();
        // Taken before the log is cleared again, so each set of lines belongs to one way of
        // loading.
        const auto atOnce = log->lines();
        log->clear();
        PlayerData::LoadInBackground();
        ASSERT_TRUE(drainUntilIn());
        const auto onAWorker = log->lines();
        EXPECT_TRUE(PlayerData::photos.empty());
        // Has to stop the test on a mismatch, because the loop below uses one index for both.
        ASSERT_EQ(onAWorker.size(), atOnce.size());
        for (size_t i = 0; i < atOnce.size(); ++i) {
            // The kept file is named by the time it was kept.
            const auto cut = [](const std::string& line) { return line.substr(0, line.find("unreadable-photos-")); };
            // A line without a kept file's name is compared whole: find gives npos, and substr
            // then takes everything.
            EXPECT_EQ(cut(onAWorker[i].text), cut(atOnce[i].text));
            EXPECT_EQ(onAWorker[i].level, atOnce[i].level);
        }
    }
}

}  // namespace

namespace {

// The search for nearby photos skips the trigonometry for photos certainly far: it must find
// what the haversine alone finds, also where latitudes are no latitudes or meet at a pole.
TEST_F(PhotoListBackgroundReadTest, NearbyPhotosAreWhatTheHaversineAloneFinds) {
    struct Fix {
        float latitude, longitude;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // An ordinary place, one about a metre from the north pole, the south pole itself, and one
    // beside the point where equator and prime meridian cross.
    for (const Fix fix : {Fix{43.5f, -77.25f}, Fix{89.99999f, 10.0f}, Fix{-90.0f, 0.0f}, Fix{0.000001f, 0.000001f}}) {
        SCOPED_TRACE(std::to_string(fix.latitude) + ", " + std::to_string(fix.longitude));
        PhotoList stored;
        // A degree of latitude is about 111 km, so 0.00015 is about 17 m and 0.0002 about 22 m,
        // either side of 20 metres.
        const float offsets[] = {0.0f,    0.00005f, 0.0001f, 0.00015f, 0.0002f, 0.0099f,
                                 0.0101f, 0.02f,    1.0f,    -0.0001f, -0.0101f};
        int n = 0;
        auto add = [&](float latitude, float longitude) {
            char uid[32];
            // The running number keeps the 17 uids apart, from "2021-01-01T10:00:001" to
            // "2021-01-01T10:00:161", so a mismatch tells which record it was.
            std::snprintf(uid, sizeof uid, "2021-01-01T10:%02d:%02d1", n / 60, n % 60);
            ++n;
            stored.push_back(photoRecord(uid, latitude, longitude));
        };
        for (float offset : offsets) add(fix.latitude + offset, fix.longitude);
        // Past the pole, the same place as the fix; at the pole, any longitude.
        add(180.0f - fix.latitude, fix.longitude + 180.0f);
        add(fix.latitude < 0 ? -90.0f : 90.0f, fix.longitude + 90.0f);
        // A full turn on is the same place to sine and cosine, though the latitudes differ by 360.
        // A shortcut that looks only at the difference would drop it.
        add(fix.latitude + 360.0f, fix.longitude);
        // For these three no answer is written down: whatever calculateDistance makes of them is
        // expected, and the shortcut must agree.
        add(nan, fix.longitude);
        add(inf, fix.longitude);
        add(-inf, fix.longitude);
        store(stored);
        PlayerData::Load();
        ConstantsApp::CURRENT_LATITUDE = fix.latitude;
        ConstantsApp::CURRENT_LONGITUDE = fix.longitude;
        std::vector<std::string> expected;
        // Goes over the records as loaded, not as made, so any rounding on the way through the
        // store affects both sides alike.
        for (const auto& record : PlayerData::photos)
            if (PlayerData::calculateDistance(fix.latitude, fix.longitude, record->latitude, record->longitude) < 20.0f)
                expected.push_back(record->uid.str());
        std::vector<std::string> found;
        for (const auto& record : PlayerData::GetNearbyPhotos()) found.push_back(record->uid.str());
        // Compares the order too: nearby photos come in the order of the list.
        EXPECT_EQ(found, expected);
        // The record at offset 0 lies on the fix itself, so an empty result on both sides cannot
        // pass as agreement.
        EXPECT_FALSE(expected.empty());
    }
}

}  // namespace
