#pragma once
// Everything the app keeps across runs: the photo records, the tutorial and licence-agreement
// flags, the run counter and two blackboard values, loaded from the preference store once at
// start-up and written back after each change to the photo list and when the app goes to the
// background or quits. Also answers which photos were left within 20 m of the user.
//
// The photo list is stored under "photos" as the XML of the platform's object serialiser (see
// photos/XmlObjectSerializer.h). Main thread only; only the reading of the list at the start may
// go on on a worker (LoadInBackground).
#include <chrono>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/Multicast.h"
#include "engine/core/ProcessLifetime.h"
#include "photos/PhotoData.h"
#include "photos/PhotoListReading.h"
#include "photos/PhotoManager.h"
#include "photos/XmlObjectSerializer.h"

class PlayerData {
    // Lives for the whole process, as the bus's events do, so unsubscribing at exit is safe.
    static inline constinit engine::ProcessLifetime<engine::Multicast<>> _saveFailed{};

public:
    PlayerData() = delete;

    // All saved photos in stored order: new ones at the end, re-dating sorts the whole list.
    // Others read and index it; only PlayerData changes it.
    static inline PhotoList photos;

    // True while that tutorial is still to be shown.
    static inline bool flagCaptureTutorial = true;
    static inline bool flagAddPhotoTutorial = true;
    static inline bool flagCameraTutorial = true;
    static inline bool flagMapTutorial = true;
    static inline bool flagPreviewTutorial = true;
    static inline bool flagChangeDateTutorial = true;
    static inline bool flagSelectTutorial = true;
    static inline bool flagAcceptedEULA = false;
    static inline bool flagDeclinedEULA = false;

    // Reads the saved state; this run's number is the stored one plus one. A photo list that
    // cannot be read, or a value of another kind under its key, starts an empty list, and its
    // text is kept aside first (see photos/UnreadablePhotoList.h) so the next save does not
    // destroy it. Image files in the data folder that no record names are logged, and kept.
    static void Load();
    // Load, with the photo list read on a worker thread: the flags and the run's number are there
    // when it returns, the records come in on the main thread once they are read (through the
    // main-thread task queue), as Load would have put them in. Until then everything that needs
    // the records waits for them (Save, the changes to the list, GetPhotoData); GetNearbyPhotos
    // does not wait and settles which photos are near only once they are in. Records put in photos
    // meanwhile stay, after the stored ones.
    static void LoadInBackground();
    // Whether the photo list of the last load is still being read.
    static bool isLoadingPhotos();
    // Waits until the photo list being read is in photos; at once when none is being read.
    static void AwaitPhotos();
    // Writes the whole state and has the store write it to disk. False when it did not reach
    // the disk (the store locked by another program, the disk full): the state stays in memory,
    // isSaved() turns false, eventSaveFailed is raised, and the next save point tries again.
    static bool Save();
    // Whether the last save reached the disk; true before any save.
    static bool isSaved() { return _saved; }
    // Raised (on the main thread) after each save that did not reach the disk, so that the user
    // can be told, for example by the camera HUD's notice that the new photo is not stored yet.
    static constinit inline engine::Multicast<>& eventSaveFailed = _saveFailed.value;

    // Stores a new photo: a fresh uid from the local time, the given place and pose, the current
    // place name and session. A gallery import (pHasCustomDate) is filed under the uid's second
    // and keeps pScale; a photo from the AR view has no date of its own and scale 1. The image
    // file is written first; only then is the record added, eventCaptureSaved raised, the state
    // saved and the AR session's map told. Returns the new record, or nullptr (and a log line,
    // nothing changed) when the image could not be saved. When the image was written but the
    // save failed, the record is returned and kept in memory, isSaved() is false right after the
    // call and eventSaveFailed was raised; the record reaches the disk at the next save point
    // that succeeds. Without a fix (latitude and longitude 0, as the location reads until its
    // first fix) the record's position is unknown (PhotoData::hasPosition) until ApplyFirstFix.
    static std::shared_ptr<PhotoData> AddNewPhoto(const PhotoSource& pTex, float latitude, float longitude,
                                                  const glm::vec3& pPos, const glm::quat& pRot, bool pHasCustomDate,
                                                  float pScale);
    // Removes the photo's record, saves, then removes its cached image and its file, and raises
    // eventDeletePhoto and the deleted notice; all but the first even when no record has that
    // uid. When the save fails, the image file is kept (the record is gone from memory and from
    // the disk at the next save that succeeds; the file is then a stray, logged and kept).
    static void DeletePhoto(const std::string& uid);
    // Toggles the photo's favourite mark, saves, and raises eventStarChange.
    static void ChangePhotoStar(const std::string& uid);
    // Files the photo under date, sorts the list by date, saves, and returns the photo's new
    // index; -1 (and a log line) for an unknown uid.
    static int32_t ChangePhotoDate(const std::string& uid, std::chrono::local_seconds date);
    // Gives the photos pinned in this run before any location fix (stored with an unknown
    // position, see AddNewPhoto) the first fix, and saves them; nothing when none waits or the
    // fix is 0, 0. The location calls it when its first fix comes.
    static void ApplyFirstFix(float latitude, float longitude);
    // Names the photos the first fix placed with the place found for it (offline at once, the
    // geocoder's when it answers: it replaces the offline one), and saves them: they were pinned
    // before any place was known.
    static void ApplyPlaceName(const std::string& name);
    // The first record with that uid, or nullptr.
    static std::shared_ptr<PhotoData> GetPhotoData(const std::string& uid);
    // The photos to show here: every photo while there is no fix yet; else, from the first call
    // with a fix on, those that were within 20 m at that call plus the photos added in this run.
    static PhotoList GetNearbyPhotos();

    // Great-circle distance in metres (haversine in single precision, Earth radius 6371 km).
    static float calculateDistance(float lat1, float lon1, float lat2, float lon2);
    static float degreesToRadians(float degrees);

    // This run's number.
    static int32_t SessionCount() { return _sessionID; }

    // XML text of a described record or a list of them.
    template <class T> static std::string serialize(const T& pData) { return photos::xmlSerialize(pData); }
    // The value read back, or nullopt with "Failed to Deserialize Save Data" and the start of the
    // text in the log (the text may be megabytes of the user's places; Load keeps it whole in a
    // file aside). Never throws.
    template <class T> static std::optional<T> deserialize(const std::string& pString) {
        std::string error;
        if (auto value = photos::xmlDeserialize<T>(pString, &error)) return value;
        _logUnreadable(pString, error);
        return std::nullopt;
    }

private:
    static void _logUnreadable(const std::string& text, const std::string& error);
    // The saved state but the photo list, whose text is returned; photos is emptied.
    static std::string _loadSettings();
    // Puts a photo list that was read into photos (or keeps its text aside when it is no list),
    // then tidies the data folder as the start does.
    static void _takeList(photos::ReadPhotoList read);
    // A uid that names no record and no image file yet.
    static std::string _newUid();
    // Drops entries that are no records, cuts place names too long, and notes both and the uids
    // that cannot name a file. On the thread that read the list.
    static void _checkList(PhotoList& list, std::vector<std::string>& problems);
    // Logs the image files that no record names (left by a run whose save never reached the
    // disk, or by a list that could not be read); they are kept, never deleted.
    static void _logImagesWithoutRecord();

    static inline PhotoList _nearbyPhotos;
    static inline bool _nearbyInit = false;
    // Uids of the photos pinned in this run before the first fix.
    static inline std::vector<std::string> _awaitingFix;
    // Uids of the photos the first fix of this run placed: they wait for its place name.
    static inline std::vector<std::string> _placedByFirstFix;
    static inline int32_t _sessionID = 0;
    static inline int32_t _currentSession = 0;
    static inline bool _saved = true;
};
