/*
 * Fills a photo record, judges whether its coordinates are usable and puts records in order.
 * compareTo takes the sortKey of both records and compares them by the user's collation, or by
 * bytes when ICU fails. The collator is shared by all comparisons and keeps the default locale
 * found at the first one.
 */
#include "photos/PhotoData.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The user's collation, made once; nullptr when ICU cannot give one (then plain byte order).
const icu::Collator* userCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return collator.get();
}

}  // namespace

PhotoData::PhotoData(std::string pUid, float pLatitude, float pLongitude, SerializableVector3 pPosition,
                     SerializableQuaternion pRotation, int32_t pSession, std::string pPlace, std::string pCustomDate,
                     float pScale)
    : uid(std::move(pUid)),
      customDate(std::move(pCustomDate)),
      latitude(pLatitude),
      longitude(pLongitude),
      position(pPosition),
      rotation(pRotation),
      starred(false),
      prettyPlace(std::move(pPlace)),
      sessionID(pSession),
      scale(pScale) {}

// Refuses NaN, infinities, out-of-range degrees and exactly 0, 0, which counts as no position; 0,
// 10 passes.
bool PhotoData::hasPosition() const {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    if (std::fabs(latitude) > 90.0f || std::fabs(longitude) > 180.0f) return false;
    return !(latitude == 0.0f && longitude == 0.0f);
}

void PhotoData::forgetPosition() { latitude = longitude = UNKNOWN_DEGREES; }

// An absent custom date reads as empty, so it falls back to uid too. The reference points into
// this record and must not outlive it.
const std::string& PhotoData::sortKey() const { return customDate.empty() ? uid.str() : customDate.str(); }

int PhotoData::compareTo(const PhotoData& other) const {
    const std::string& mine = sortKey();
    const std::string& theirs = other.sortKey();
    if (const icu::Collator* collator = userCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order =
            collator->compareUTF8(icu::StringPiece(mine.data(), static_cast<int32_t>(mine.size())),
                                  icu::StringPiece(theirs.data(), static_cast<int32_t>(theirs.size())), status);
        if (U_SUCCESS(status)) return order;
    }
    // std::string::compare promises only a sign, so it is reduced to -1, 0 or 1, the values ICU
    // gives.
    const int order = mine.compare(theirs);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
