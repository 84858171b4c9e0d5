#pragma once
// One saved photo: where and when it was taken, its pose in the AR scene, its place name, its
// favourite mark, its session and its size. Records are shared (the library's list, the nearby
// list and their readers hold the same record) and ordered by the date they are filed under.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "photos/NullableString.h"
#include "photos/SerializablePose.h"
#include "photos/XmlShape.h"

class PhotoData {
public:
    // Never changes; names the image file. Absent only in a record read from a list without it.
    photos::NullableString uid;
    // The date the photo is filed under in the sortable form; empty when the uid's date counts.
    photos::NullableString customDate;
    // Degrees; both UNKNOWN_DEGREES for a photo pinned before any location fix that never got
    // one in its run (see hasPosition).
    float latitude = 0;
    float longitude = 0;
    SerializableVector3 position;
    SerializableQuaternion rotation;
    bool starred = false;
    photos::NullableString prettyPlace;
    int32_t sessionID = 0;
    float scale = 1.0f;

    // Every text absent, every number 0 but the scale (1), not starred: what a saved record
    // without a field reads back as.
    PhotoData() = default;
    PhotoData(std::string pUid, float pLatitude, float pLongitude, SerializableVector3 pPosition,
              SerializableQuaternion pRotation, int32_t pSession, std::string pPlace, std::string pCustomDate,
              float pScale);

    // What latitude and longitude hold when nobody knows where the photo was taken. NaN, because
    // the saved list writes it as "NaN", the XML Schema float text that the platform's own
    // serialiser reads back as NaN (an out-of-range number such as 999 would read back too, but
    // as a place that every reader has to know is none).
    static constexpr float UNKNOWN_DEGREES = std::numeric_limits<float>::quiet_NaN();

    // Whether latitude and longitude say where the photo was taken. False when they are unknown,
    // when they are no place on Earth (out of range, as in a list someone else wrote), and for
    // exactly 0, 0: that is what a photo pinned before the first fix was stored at by versions
    // that had no unknown position, not a place anyone pins a photo.
    bool hasPosition() const;
    // Marks the position unknown.
    void forgetPosition();

    // customDate when it holds a date, else uid.
    const std::string& sortKey() const;
    // Negative, zero or positive as this record's date comes before, with or after the other's
    // (the sort keys compared as text by the user's collation; on the fixed-width date strings
    // that is character order, so a uid sorts just after a custom date of the same second).
    int compareTo(const PhotoData& other) const;
    bool operator<(const PhotoData& other) const { return compareTo(other) < 0; }
};

using PhotoList = std::vector<std::shared_ptr<PhotoData>>;

template <> struct photos::XmlShape<SerializableVector3> {
    static constexpr std::string_view name = "SerializableVector3";
    static constexpr auto fields =
        std::make_tuple(xmlField("x", &SerializableVector3::x), xmlField("y", &SerializableVector3::y),
                        xmlField("z", &SerializableVector3::z));
};

template <> struct photos::XmlShape<SerializableQuaternion> {
    static constexpr std::string_view name = "SerializableQuaternion";
    static constexpr auto fields =
        std::make_tuple(xmlField("x", &SerializableQuaternion::x), xmlField("y", &SerializableQuaternion::y),
                        xmlField("z", &SerializableQuaternion::z), xmlField("w", &SerializableQuaternion::w));
};

template <> struct photos::XmlShape<PhotoData> {
    static constexpr std::string_view name = "PhotoData";
    static constexpr auto fields =
        std::make_tuple(xmlField("uid", &PhotoData::uid), xmlField("customDate", &PhotoData::customDate),
                        xmlField("latitude", &PhotoData::latitude), xmlField("longitude", &PhotoData::longitude),
                        xmlField("position", &PhotoData::position), xmlField("rotation", &PhotoData::rotation),
                        xmlField("starred", &PhotoData::starred), xmlField("prettyPlace", &PhotoData::prettyPlace),
                        xmlField("sessionID", &PhotoData::sessionID), xmlField("scale", &PhotoData::scale));
};
