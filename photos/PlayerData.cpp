#include "photos/PlayerData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/SceneObject.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/ARWorldMapManager.h"
#include "photos/PlaceNameBound.h"
#include "photos/SortableDateTime.h"
#include "photos/UnreadablePhotoList.h"
#include "qz/assets/Manifest.h"
#include "qz/random/Random.h"

using engine::Log;
using engine::PreferenceStore;

namespace {

// Flags are stored inverted: 0 means true, 1 false.
bool readInverted(const char* key, int missing) { return PreferenceStore::getInt(key, missing) == 0; }

// Whether the store holds a number under key that getInt gives back.
bool holdsInt(const char* key) { return PreferenceStore::getInt(key, 0) == PreferenceStore::getInt(key, 1); }

// The flag as the last Load read it, for each key read while its stored value was of another
// kind (text such as 'yes'): such a value reads as the flag's default, and is written over only
// once the app changes the flag. Writing the default back would destroy what another program or
// an older version left, for a value the user never set.
std::map<std::string, bool>& flagsReadFromOtherKinds() {
    static std::map<std::string, bool> read;
    return read;
}

bool readFlag(const char* key, int missing) {
    const bool value = readInverted(key, missing);
    if (PreferenceStore::hasKey(key) && !holdsInt(key)) flagsReadFromOtherKinds()[key] = value;
    else flagsReadFromOtherKinds().erase(key);
    return value;
}

void writeInverted(const char* key, bool value) {
    auto& kept = flagsReadFromOtherKinds();
    if (const auto found = kept.find(key); found != kept.end()) {
        if (found->second == value) return;
        kept.erase(found);
    }
    PreferenceStore::setInt(key, value ? 0 : 1);
}

ARWorldMapManager* sessionMaps() {
    engine::SceneObject* session = engine::SceneObject::find("AR Session");
    return session ? session->getComponent<ARWorldMapManager>() : nullptr;
}

PhotoList::iterator findUid(PhotoList& list, const std::string& uid) {
    return std::find_if(list.begin(), list.end(), [&](const auto& photo) { return photo->uid == uid; });
}

// Whether two places with these latitudes are certainly more than 20 m apart, without the
// trigonometry (a long list is searched at the start). Away from the poles the haversine is at
// least the distance along the meridian, and a hundredth of a degree is over a kilometre; at a
// pole, and for values that are no latitude, the haversine alone decides.
bool certainlyFar(float latitude1, float latitude2) {
    constexpr float LIMIT = 89.0f, APART = 0.01f;
    return std::fabs(latitude1) <= LIMIT && std::fabs(latitude2) <= LIMIT && std::fabs(latitude1 - latitude2) > APART;
}

// Made on first use, on the main thread, after the main-thread queue that its worker posts to:
// so it goes first at exit, waiting for a read still under way while that queue is still there.
photos::PhotoListReading& listReading() {
    static photos::PhotoListReading reading;
    return reading;
}

}  // namespace

void PlayerData::_logUnreadable(const std::string& text, const std::string& error) {
    Log::info("Failed to Deserialize Save Data\n" + engine::quoteForLog(text));
    if (!text.empty()) Log::info("The saved data could not be read: " + error);
}

std::string PlayerData::_loadSettings() {
    // A load still reading the list of an earlier one ends first, so nothing is read twice at once.
    AwaitPhotos();
    QZ::Cloud::set(CLOUD::INT_HIGH_SCORE, PreferenceStore::getInt("INT_HIGH_SCORE", 0));
    QZ::Cloud::set(CLOUD::BOOL_FIRST_PLAY, readFlag("BOOL_FIRST_PLAY", 0));
    flagCaptureTutorial = readFlag("capturetutorial", 0);
    flagAddPhotoTutorial = readFlag("addphototutorial", 0);
    flagCameraTutorial = readFlag("cameratutorial", 0);
    flagMapTutorial = readFlag("maptutorial", 0);
    flagPreviewTutorial = readFlag("previewtutorial", 0);
    flagChangeDateTutorial = readFlag("changedatetutorial", 0);
    flagSelectTutorial = readFlag("selecttutorial", 0);
    flagAcceptedEULA = readFlag("acceptedeula", 1);
    flagDeclinedEULA = readFlag("declinedeula", 1);
    std::string saved = PreferenceStore::getString("photos", "");
    // Wraps rather than overflows on a stored number at the very top of the range.
    _sessionID = static_cast<int32_t>(static_cast<uint32_t>(PreferenceStore::getInt("sessionID", 0)) + 1u);
    _currentSession = _sessionID;
    photos.clear();
    _nearbyInit = false;
    _nearbyPhotos.clear();
    _awaitingFix.clear();
    _placedByFirstFix.clear();
    return saved;
}

void PlayerData::Load() { _takeList(photos::readPhotoList(_loadSettings(), _checkList)); }

void PlayerData::LoadInBackground() {
    std::string saved = _loadSettings();
    // Nothing saved (a first run, or a value of another kind under the key) has nothing to wait for.
    if (saved.empty()) {
        _takeList(photos::readPhotoList(std::move(saved), _checkList));
        return;
    }
    listReading().start(std::move(saved), _checkList, [] { _takeList(listReading().take()); });
}

bool PlayerData::isLoadingPhotos() { return listReading().pending(); }

void PlayerData::AwaitPhotos() {
    if (listReading().pending()) _takeList(listReading().take());
}

void PlayerData::_takeList(photos::ReadPhotoList read) {
    PhotoList stored;
    if (read.list) {
        stored = std::move(*read.list);
        for (const std::string& problem : read.problems) Log::error(problem);
    } else {
        _logUnreadable(read.text, read.error);
        // A value of another kind under "photos" (a number) is no list either, and the next
        // save would write over it just the same: whatever it is, it is kept aside.
        std::string unread = std::move(read.text);
        const bool fromText = !unread.empty();
        if (!fromText) unread = PreferenceStore::storedText("photos").value_or("");
        if (!unread.empty()) {
            if (!fromText) Log::error("The saved photo list is stored as a number, not as text");
            const std::string keptAt = photos::keepUnreadablePhotoList(unread);
            if (keptAt.empty())
                Log::error("The saved photo list could not be read, and could not be kept aside either");
            else Log::error("The saved photo list could not be read; it is kept in " + keptAt);
        }
    }
    // Records put in the list while it was read stay, after the stored ones.
    stored.insert(stored.end(), std::make_move_iterator(photos.begin()), std::make_move_iterator(photos.end()));
    photos = std::move(stored);
    // A run killed while it wrote an image or a kept list leaves the temporary file of that write.
    if (const size_t removed = engine::removeUnfinishedWrites(engine::DataFolders::persistent()))
        Log::info("Removed " + std::to_string(removed) + " unfinished file" + (removed == 1 ? "" : "s") +
                  " left by an earlier run in the data folder");
    if (const size_t removed = PhotoManager::RemoveOrphanThumbnails())
        Log::info("Removed " + std::to_string(removed) + " thumbnail" + (removed == 1 ? "" : "s") +
                  " of photos no longer in the data folder");
    _logImagesWithoutRecord();
}

void PlayerData::_logImagesWithoutRecord() {
    // The files are few beside a long list of records: the files go in the set, the records
    // cross them off.
    const std::vector<std::string> files = PhotoManager::imageFileUids();
    std::unordered_set<std::string_view> unnamed(files.begin(), files.end());
    for (const auto& photo : photos) {
        if (unnamed.empty()) break;
        unnamed.erase(std::string_view(photo->uid.str()));
    }
    std::vector<std::string> strays;
    for (const std::string& uid : files)
        if (unnamed.count(uid)) strays.push_back(uid + ".png");
    if (strays.empty()) return;
    // One line, naming a few: a list that could not be read leaves every image without a record.
    constexpr size_t NAMED = 5;
    std::string names;
    for (size_t i = 0; i < strays.size() && i < NAMED; ++i) names += (i ? ", " : "") + strays[i];
    if (strays.size() > NAMED) names += " and " + std::to_string(strays.size() - NAMED) + " more";
    Log::error(std::to_string(strays.size()) + " image file" + (strays.size() == 1 ? "" : "s") +
               " in the data folder belong" + (strays.size() == 1 ? "s" : "") +
               " to no saved photo; kept as they are: " + names);
}

void PlayerData::_checkList(PhotoList& list, std::vector<std::string>& problems) {
    const auto empty = std::remove(list.begin(), list.end(), nullptr);
    if (empty != list.end()) {
        problems.push_back("The saved photo list holds " + std::to_string(list.end() - empty) +
                           " empty entries; they are left out");
        list.erase(empty, list.end());
    }
    size_t cutPlaces = 0;
    for (const auto& photo : list) {
        if (!photos::isPhotoUid(photo->uid))
            problems.push_back("The saved photo " + engine::quoteForLog(photo->uid) +
                               " has no valid uid; no image file is used for it");
        if (photo->prettyPlace.size() > photos::PLACE_NAME_MAX_BYTES) {
            photo->prettyPlace.setText(photos::boundPlaceName(photo->prettyPlace));
            ++cutPlaces;
        }
    }
    if (cutPlaces)
        problems.push_back("The saved photo list holds " + std::to_string(cutPlaces) + " place name" +
                           (cutPlaces == 1 ? "" : "s") + " longer than " +
                           std::to_string(photos::PLACE_NAME_MAX_BYTES) + " bytes; " +
                           (cutPlaces == 1 ? "it is" : "they are") + " cut to that");
}

bool PlayerData::Save() {
    // A save before the list is in would write over the stored photos with none.
    AwaitPhotos();
    PreferenceStore::setInt("INT_HIGH_SCORE", QZ::Cloud::getInt(CLOUD::INT_HIGH_SCORE));
    writeInverted("BOOL_FIRST_PLAY", QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY));
    writeInverted("capturetutorial", flagCaptureTutorial);
    writeInverted("addphototutorial", flagAddPhotoTutorial);
    writeInverted("cameratutorial", flagCameraTutorial);
    writeInverted("maptutorial", flagMapTutorial);
    writeInverted("previewtutorial", flagPreviewTutorial);
    writeInverted("changedatetutorial", flagChangeDateTutorial);
    writeInverted("selecttutorial", flagSelectTutorial);
    writeInverted("acceptedeula", flagAcceptedEULA);
    writeInverted("declinedeula", flagDeclinedEULA);
    PreferenceStore::setString("photos", serialize(photos));
    PreferenceStore::setInt("sessionID", _sessionID);
    _saved = PreferenceStore::save();
    if (!_saved) {
        Log::error(
            "The photos and settings could not be saved; they are kept for this run and saved at the next chance");
        eventSaveFailed.raise();
    }
    return _saved;
}

std::string PlayerData::_newUid() {
    // Two photos saved within one second would otherwise share a uid (and an image file) one
    // time in nine: draw again until the digit is free, and when all nine are taken, move on to
    // the next second.
    for (auto second = photos::localNow();; second += std::chrono::seconds(1)) {
        const std::string stamp = photos::toSortableDateTime(second);
        bool taken[10] = {};
        for (int left = 9; left > 0;) {
            const int digit = QZ::Random::randomInt(1, 9);
            if (digit < 1 || digit > 9 || taken[digit]) continue;
            std::string uid = stamp + static_cast<char>('0' + digit);
            const auto path = PhotoManager::photoPath(uid);
            std::error_code ec;
            if (!GetPhotoData(uid) && path && !std::filesystem::exists(*path, ec)) return uid;
            taken[digit] = true;
            --left;
        }
    }
}

std::shared_ptr<PhotoData> PlayerData::AddNewPhoto(const PhotoSource& pTex, float latitude, float longitude,
                                                   const glm::vec3& pPos, const glm::quat& pRot, bool pHasCustomDate,
                                                   float pScale) {
    // The new uid must be free among the stored photos, and the record goes after them.
    AwaitPhotos();
    const std::string uid = _newUid();
    const std::string customDate = pHasCustomDate ? uid.substr(0, uid.size() - 1) : std::string();
    const float scale = pHasCustomDate ? pScale : 1.0f;
    auto record =
        std::make_shared<PhotoData>(uid, latitude, longitude, pPos, pRot, _currentSession,
                                    photos::boundPlaceName(ConstantsApp::CURRENT_PLACE_NAME), customDate, scale);
    // 0, 0 is what the location gives before its first fix: the photo was taken somewhere else,
    // and a record stored there would be looked for in the ocean for ever. It waits for the
    // first fix of this run instead (ApplyFirstFix), and says "unknown" if none comes.
    const bool withoutFix = latitude == 0.0f && longitude == 0.0f;
    if (withoutFix) record->forgetPosition();

    // The image first: a record whose image never reached the disk would be a photo that
    // shows as a grey square for ever.
    if (!PhotoManager::SavePhoto(uid, pTex)) {
        Log::error("The new photo " + uid + " was not stored: its image could not be saved");
        return nullptr;
    }
    photos.push_back(record);
    _nearbyPhotos.push_back(photos.back());
    if (withoutFix) _awaitingFix.push_back(uid);
    ConstantsEvent::dispatchCaptureSaved();
    Save();
    if (ARWorldMapManager* maps = sessionMaps()) maps->SaveSessionID(_currentSession);
    else Log::info("No ARWorldMapManager on \"AR Session\": the session map is not saved");
    return record;
}

void PlayerData::DeletePhoto(const std::string& uid) {
    AwaitPhotos();
    if (const auto found = findUid(photos, uid); found != photos.end()) photos.erase(found);
    if (const auto found = findUid(_nearbyPhotos, uid); found != _nearbyPhotos.end()) _nearbyPhotos.erase(found);
    // The list without the record reaches the disk before the image goes: a crash in between
    // then leaves an image without a record (logged at the next start and kept), never a record
    // whose image is gone. When the save fails the image stays for the same reason.
    if (Save()) PhotoManager::DeletePhoto(uid);
    else
        Log::error("The photo " + uid + " keeps its image file until its removal from the saved list reaches the disk");
    ConstantsEvent::dispatchDeletePhoto(uid);
    ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_ARimagedeleted());
}

void PlayerData::ChangePhotoStar(const std::string& uid) {
    const auto photo = GetPhotoData(uid);
    if (!photo) return;
    photo->starred = !photo->starred;
    // Saved at once, as a new date is: a star is the user's word on a photo, and waiting for the
    // next save point loses it to a crash or a kill in between.
    Save();
    ConstantsEvent::dispatchStarChange(uid);
}

int32_t PlayerData::ChangePhotoDate(const std::string& uid, std::chrono::local_seconds date) {
    const auto photo = GetPhotoData(uid);
    if (!photo) {
        Log::info("Error, cannot find a photo with uid " + uid);
        return -1;
    }
    photo->customDate = photos::toSortableDateTime(date);
    // Stable, so photos filed under the same second keep their order.
    std::stable_sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return *a < *b; });
    Save();
    return static_cast<int32_t>(findUid(photos, uid) - photos.begin());
}

void PlayerData::ApplyFirstFix(float latitude, float longitude) {
    if (_awaitingFix.empty() || (latitude == 0.0f && longitude == 0.0f)) return;
    size_t placed = 0;
    for (const std::string& uid : _awaitingFix) {
        const auto photo = GetPhotoData(uid);
        if (!photo || photo->hasPosition()) continue;  // deleted meanwhile
        photo->latitude = latitude;
        photo->longitude = longitude;
        _placedByFirstFix.push_back(uid);
        ++placed;
    }
    _awaitingFix.clear();
    if (!placed) return;
    Log::info("The first location fix places " + std::to_string(placed) + " photo" + (placed == 1 ? "" : "s") +
              " pinned before it");
    Save();
}

void PlayerData::ApplyPlaceName(const std::string& name) {
    if (name.empty()) return;
    const std::string bound = photos::boundPlaceName(name);
    size_t named = 0;
    for (const std::string& uid : _placedByFirstFix) {
        const auto photo = GetPhotoData(uid);
        if (!photo || photo->prettyPlace == bound) continue;  // deleted meanwhile, or named so already
        photo->prettyPlace = bound;
        ++named;
    }
    if (named) Save();
}

std::shared_ptr<PhotoData> PlayerData::GetPhotoData(const std::string& uid) {
    AwaitPhotos();
    const auto found = findUid(photos, uid);
    return found == photos.end() ? nullptr : *found;
}

PhotoList PlayerData::GetNearbyPhotos() {
    if (ConstantsApp::CURRENT_LATITUDE == 0.0f) return photos;
    // Which photos are near is settled once, on the stored ones: not on a list still being read.
    if (isLoadingPhotos()) return _nearbyPhotos;
    if (!_nearbyInit) {
        _nearbyInit = true;
        const float latitude = ConstantsApp::CURRENT_LATITUDE, longitude = ConstantsApp::CURRENT_LONGITUDE;
        for (const auto& photo : photos) {
            if (certainlyFar(latitude, photo->latitude)) continue;
            const float distance = calculateDistance(latitude, longitude, photo->latitude, photo->longitude);
            if (distance < 20.0f) _nearbyPhotos.push_back(photo);
        }
        if (!_nearbyPhotos.empty()) {
            _currentSession = _nearbyPhotos.front()->sessionID;
            if (ARWorldMapManager* maps = sessionMaps()) maps->LoadSessionID(_currentSession);
        }
    }
    return _nearbyPhotos;
}

float PlayerData::degreesToRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }

float PlayerData::calculateDistance(float lat1, float lon1, float lat2, float lon2) {
    const float phi1 = degreesToRadians(lat1), phi2 = degreesToRadians(lat2);
    const float dPhi = phi2 - phi1;
    const float dLambda = degreesToRadians(lon2) - degreesToRadians(lon1);
    const float sinHalfPhi = std::sin(dPhi / 2.0f), sinHalfLambda = std::sin(dLambda / 2.0f);
    const float a = sinHalfPhi * sinHalfPhi + sinHalfLambda * sinHalfLambda * std::cos(phi1) * std::cos(phi2);
    const float c = 2.0f * std::atan2(std::sqrt(a), std::sqrt(1.0f - a));
    return c * 6371.0f * 1000.0f;
}
