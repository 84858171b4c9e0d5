/*
 * Puts a photo library through endless random changes until the process is killed, then checks
 * what the kill left on disk. runChild adds, re-dates, stars and deletes photos, and writes a
 * journal beside the library. checkFolder loads the same folder, replays the journal and reports
 * each difference on standard output. The two agree through the order of journal lines: a finished
 * pin or star is noted after its save, while a toggle or deletion is noted before it starts.
 * Whatever a kill interrupts is thus never counted as a promise.
 */
#include "photos_crash/CrashChild.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "photos_library/PhotoLibraryFixture.h"

namespace photos_crash {
namespace {

// Appends, so several runs can share one journal. If it cannot be opened or written the process
// ends at once, with code 3 or 4, since later checks would rest on an incomplete record.
class Journal {
public:
    explicit Journal(const std::string& path)
        : _fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)) {
        if (_fd < 0) std::_Exit(3);
    }
    // Writes one line such as "S <uid> 1" in a single call and syncs it before returning. The
    // caller's next change to the library therefore cannot reach the disk ahead of the note.
    void note(char kind, const std::string& uid, const std::string& detail = "") {
        const std::string line = std::string(1, kind) + " " + uid + (detail.empty() ? "" : " " + detail) + "\n";
        if (::write(_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(_fd) != 0)
            std::_Exit(4);
    }

private:
    int _fd;
};

}  // namespace

// Never returns; the process has to be ended from outside. The data folder must be set before
// Load, which reads from it. The same seed gives the same sequence of random numbers.
void runChild(const std::string& dataDir, const std::string& journalPath, unsigned seed) {
    engine::DataFolders::persistent(dataDir);
    PlayerData::Load();
    Journal journal(journalPath);
    std::mt19937 random(seed);
    bool toldParent = false;
    auto pick = [&]() -> std::string {
        if (PlayerData::photos.empty()) return {};
        return PlayerData::photos[random() % PlayerData::photos.size()]->uid.str();
    };
    for (;;) {
        // Steps 0 to 2 add, 3 and 4 re-date, 5 and 6 star, and 7 to 9 delete. Below three photos
        // every step adds, so the other branches have something to pick; with twelve or fewer,
        // steps 7 to 9 do nothing.
        const unsigned step = random() % 10;
        if (step < 3 || PlayerData::photos.size() < 3) {
            // A pin from the AR view, or an import from the gallery with a date of its own.
            const bool imported = step == 1;
            const auto texture = photos_testing::noiseTexture(48 + static_cast<int>(random() % 64), 64, random());
            const auto record = PlayerData::AddNewPhoto(texture, 51.5f, -0.12f, glm::vec3(1, 2, 3),
                                                        glm::quat(1, 0, 0, 0), imported, 1.5f);
            // Only a pin already saved is noted. A kill between the save and the note leaves a
            // photo the journal does not know, which checkFolder accepts.
            if (record && PlayerData::isSaved()) {
                journal.note('P', record->uid.str());
                if (!toldParent) {
                    // Sent once, after the first pin is journalled, so the parent knows there is
                    // something to lose. write() bypasses stdio's buffer, which a kill would
                    // discard, and the length leaves out the terminating zero.
                    static constexpr char said[] = "PINNED\n";
                    toldParent = ::write(STDOUT_FILENO, said, sizeof said - 1) == sizeof said - 1;
                }
            }
        } else if (step < 5) {
            const std::string uid = pick();
            const auto date = std::chrono::local_seconds(std::chrono::seconds(1'500'000'000 + random() % 100'000'000));
            // Not journalled, as checkFolder does not compare dates; the change only adds another
            // save that a kill can interrupt.
            PlayerData::ChangePhotoDate(uid, date);
        } else if (step < 7) {
            // No save point of its own: the star must reach the disk by itself.
            const std::string uid = pick();
            if (uid.empty()) continue;
            journal.note('T', uid);
            PlayerData::ChangePhotoStar(uid);
            const auto photo = PlayerData::GetPhotoData(uid);
            if (photo && PlayerData::isSaved()) journal.note('S', uid, photo->starred ? "1" : "0");
        } else if (PlayerData::photos.size() > 12) {
            const std::string uid = pick();
            // Noted first, because a kill during the deletion may leave the photo present or gone,
            // and neither is a loss.
            journal.note('D', uid);
            PlayerData::DeletePhoto(uid);
        }
    }
}

}  // namespace photos_crash

namespace photos_crash {
namespace {

struct Journalled {
    // The uids whose pin finished and whose deletion never started.
    std::set<std::string> kept;
    // The star each kept uid must have: on or off after a finished toggle; absent while a toggle
    // was under way at a kill (either state may then be stored) or none happened.
    std::map<std::string, bool> stars;
};

// Replays the lines in order, later ones overriding earlier. "P a", "T a", "S a 1" keeps a with
// its star on; a further "T a" still keeps it but drops the expected star. A journal that cannot
// be opened gives empty results.
Journalled readJournal(const std::string& journalPath) {
    std::ifstream in(journalPath);
    Journalled journalled;
    std::string line;
    // A line cut by the kill has no newline: getline still returns it, so only lines that end
    // with one count (the last is dropped when the stream hit the end without it).
    while (std::getline(in, line)) {
        if (in.eof()) break;
        if (line.size() < 3 || line[1] != ' ') continue;
        std::string uid = line.substr(2);
        if (line[0] == 'S') {
            // The last space parts the uid from the star value: "S a 0" gives a and false.
            const size_t space = uid.rfind(' ');
            if (space == std::string::npos) continue;
            journalled.stars[uid.substr(0, space)] = uid.substr(space + 1) == "1";
            continue;
        }
        if (line[0] == 'P') journalled.kept.insert(uid);
        if (line[0] == 'T') journalled.stars.erase(uid);
        if (line[0] == 'D') {
            journalled.kept.erase(uid);
            journalled.stars.erase(uid);
        }
    }
    return journalled;
}

// Returns "ok" for a sound database, otherwise SQLite's error or its findings run together. It
// opens read-only, so the check itself changes nothing.
std::string integrity(const std::string& database) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        verdict = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    } else {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
            verdict = sqlite3_errmsg(db);
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                verdict += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
    }
    // Also needed after a failed open, which can still leave a handle to release; closing a null
    // handle does nothing.
    sqlite3_close(db);
    return verdict;
}

}  // namespace

// Returns 0 when nothing is wrong and 1 otherwise. Checks go on after a fault, so one run lists
// them all.
int checkFolder(const std::string& dataDir, const std::string& journalPath) {
    engine::DataFolders::persistent(dataDir);
    auto log = engine::CaptureLogSink::attach();
    PlayerData::Load();
    int faults = 0;
    auto problem = [&](const std::string& what) {
        std::printf("PROBLEM %s\n", what.c_str());
        ++faults;
    };

    if (const std::string verdict = integrity(engine::PreferenceStore::filePath()); verdict != "ok")
        problem("the preference database fails its integrity check: " + verdict);
    // An empty string means that no list was ever saved, which is no fault; anything else must
    // parse.
    const std::string saved = engine::PreferenceStore::getString("photos", "");
    if (!saved.empty() && !photos::xmlDeserialize<PhotoList>(saved)) problem("the saved photo list does not read");

    std::set<std::string> listed;
    for (const auto& photo : PlayerData::photos) {
        const std::string uid = photo->uid.str();
        listed.insert(uid);
        const auto path = PhotoManager::photoPath(uid);
        if (!path) {
            problem("a record has no photo uid: " + uid);
            continue;
        }
        std::error_code ec;
        if (!std::filesystem::exists(*path, ec)) problem("the record " + uid + " has no image file");
    }
    // Every file the library left, whichever record names it, is whole.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".png")) {
            if (!engine::loadImageFile(entry.path().string())) problem("the image " + name + " does not decode");
        } else if (!name.starts_with("preferences.sqlite")) {
            problem("an unexpected file is left in the data folder: " + name);
        }
    }
    const Journalled journalled = readJournal(journalPath);
    for (const std::string& uid : journalled.kept)
        if (!listed.count(uid)) {
            std::printf("LOSS %s\n", uid.c_str());
            ++faults;
        }
    for (const auto& [uid, starred] : journalled.stars) {
        const auto photo = PlayerData::GetPhotoData(uid);
        // A photo that is missing altogether was already reported as a loss, so its star is not
        // counted as a second fault.
        if (journalled.kept.count(uid) && photo && photo->starred != starred) {
            std::printf("STAR %s\n", uid.c_str());
            ++faults;
        }
    }
    std::printf("RECORDS %zu\n", PlayerData::photos.size());
    std::fflush(stdout);
    return faults ? 1 : 0;
}

}  // namespace photos_crash
