/*
 * Keeps the paths of three folders, each worked out when first needed and replaceable through its
 * setter. The getters return references to the stored strings, so a later set changes what a
 * holder of the reference sees. Resource lookup tries the shipped folder, then the generated one.
 */
#include "engine/storage/DataFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/Settings.h"

namespace engine {
namespace {

// Empty values count as unset. With no setting and neither variable, the folder is relative to the
// current directory.
std::string defaultPersistent() {
    if (auto dir = Settings::find("data-dir"); dir && !dir->empty()) return *dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ormaline";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ormaline";
    return "ormaline-data";
}

// Empty means not chosen yet; persistent() then fills in the default.
std::string& persistentPath() {
    static std::string path;
    return path;
}

std::string& shippedPath() {
    static std::string path = Settings::get("resources", ORMALINE_RESOURCES_DIR);
    return path;
}

#ifndef ORMALINE_GENERATED_RESOURCES_DIR
// An empty path means there is no generated folder, and findResource skips that search.
#define ORMALINE_GENERATED_RESOURCES_DIR ""
#endif

std::string& generatedPath() {
    static std::string path = Settings::get("generated-resources", ORMALINE_GENERATED_RESOURCES_DIR);
    return path;
}

bool isFile(const std::string& path) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Creates missing parents too. Failure is only logged, and the path stays in use.
void ensureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        Log::error("Cannot create the data folder " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " +
                   ec.message());
}

}  // namespace

const std::string& DataFolders::persistent() {
    if (persistentPath().empty()) persistent(defaultPersistent());
    return persistentPath();
}

void DataFolders::persistent(const std::string& path) {
    persistentPath() = path;
    ensureFolder(path);
}

const std::string& DataFolders::shipped() { return shippedPath(); }
void DataFolders::shipped(const std::string& path) { shippedPath() = path; }
const std::string& DataFolders::generated() { return generatedPath(); }
void DataFolders::generated(const std::string& path) { generatedPath() = path; }

std::string DataFolders::findResource(const std::string& name) {
    std::string shippedFile = join(shipped(), name);
    // The empty check matters because join would return the bare name, which would be looked up in
    // the current directory.
    if (isFile(shippedFile) || generated().empty()) return shippedFile;
    const std::string generatedFile = join(generated(), name);
    return isFile(generatedFile) ? generatedFile : shippedFile;
}

std::string DataFolders::join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    // Exactly one slash joins the parts: "a/" with "/b" and "a" with "b" both give "a/b".
    if (folder.back() == '/') return name.front() == '/' ? folder + name.substr(1) : folder + name;
    return name.front() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace engine
