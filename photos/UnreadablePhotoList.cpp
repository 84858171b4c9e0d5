/*
 * Saves the text in the first place that takes it: a new file named after the current local
 * second, else an entry in the preference store, which is saved at once. The return value names
 * the place that succeeded.
 */
#include "photos/UnreadablePhotoList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/SortableDateTime.h"

namespace photos {

std::string keepUnreadablePhotoList(const std::string& text) {
    std::string stamp = toSortableDateTime(localNow());
    std::replace(stamp.begin(), stamp.end(), ':', '-');  // file names that travel to any disk

    const std::string& folder = engine::DataFolders::persistent();
    std::string path = engine::DataFolders::join(folder, "unreadable-photos-" + stamp + ".xml");
    std::error_code ec;
    // A second list in the same second gets "-2" before the extension, the next "-3", so an
    // earlier one is not overwritten. If exists fails, it returns false and the loop ends.
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = engine::DataFolders::join(folder, "unreadable-photos-" + stamp + "-" + std::to_string(n) + ".xml");
    std::string error;
    if (engine::writeFileDurably(path, text.data(), text.size(), &error)) return path;
    engine::Log::error("The unreadable photo list could not be kept in a file: " + error);

    const std::string key = "photos-unreadable-" + stamp;
    engine::PreferenceStore::setString(key, text);
    if (engine::PreferenceStore::save()) return "the preference \"" + key + "\"";
    return "";
}

}  // namespace photos
