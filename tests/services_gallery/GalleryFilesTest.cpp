// File names in albums: plain names only, patterns filled, existing files never replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "engine/core/Settings.h"
#include "services/gallery/GalleryFiles.h"
#include "support/TempDir.h"

using namespace services;

namespace {

// Checks how a save becomes a file: the album and pattern must be plain names, the pattern is
// filled with a time and attempt number, and the bytes go into a new file under the root. The pure
// name functions are tested on tables, and writeNew on temporary folders, where content, file
// count and mode are read back. A refused save returns nothing and explains itself through the
// error string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(GalleryFiles, OnlyPlainNamesAreAlbumsOrFileNames) {
    for (const char* ok : {"Ormaline", "OrmalinePhoto_{0}.jpg", "a b", ".hidden"})
        EXPECT_TRUE(GalleryFiles::isPlainName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "../Pictures", "a/b", "/etc"})
        EXPECT_FALSE(GalleryFiles::isPlainName(bad)) << bad;
    // The length is given because a string built from the literal alone would end at the zero byte
    // and be the valid name "a".
    EXPECT_FALSE(GalleryFiles::isPlainName(std::string("a\0b", 3)));
}

TEST(GalleryFiles, PatternsAreFilledAtTheirPlaceholderOrBeforeTheExtension) {
    struct Case {
        const char* pattern;
        const char* value;
        const char* name;
    };
    // The rows without a placeholder show the fallback: the value goes before the extension after
    // an underscore, an empty value adds nothing, and a leading dot does not start an extension.
    const Case cases[] = {
        {"OrmalinePhoto_{0}.jpg", "20240504_170309", "OrmalinePhoto_20240504_170309.jpg"},
        {"OrmalineVideo_{0}.mp4", "7", "OrmalineVideo_7.mp4"},
        {"{0}-{0}.png", "x", "x-x.png"},
        {"photo.jpg", "", "photo.jpg"},
        {"photo.jpg", "2", "photo_2.jpg"},
        {"photo", "2", "photo_2"},
        {".profile", "2", ".profile_2"},
    };
    for (const Case& c : cases) EXPECT_EQ(GalleryFiles::fill(c.pattern, c.value), c.name) << c.pattern;
    const std::time_t when = 1714842189;  // a fixed moment; the text is local time
    const std::string first = GalleryFiles::fillValue(when, 1);
    // Eight date digits, an underscore and six time digits make 15 characters, as in
    // 20240504_170309.
    EXPECT_EQ(first.size(), 15u);
    EXPECT_EQ(first[8], '_');
    // The second argument counts attempts: 0 gives no value, so a fixed name can be used as it
    // stands, 1 gives the bare time, and higher numbers are appended.
    EXPECT_EQ(GalleryFiles::fillValue(when, 3), first + "_3");
    EXPECT_EQ(GalleryFiles::fillValue(when, 0), "");
}

TEST(GalleryFiles, SavingNeverReplacesAFileAndEachSaveIsWhole) {
    testing_support::TempDir root;
    std::set<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        std::string error;
        auto path = GalleryFiles::writeNew(root.path(), "Ormaline", "OrmalinePhoto_{0}.jpg",
                                           bytes("shot " + std::to_string(i)), error);
        ASSERT_TRUE(path) << error;
        EXPECT_EQ(std::filesystem::path(*path).parent_path(), std::filesystem::path(root.path()) / "Ormaline");
        EXPECT_EQ(readAll(*path), "shot " + std::to_string(i));
        paths.insert(*path);
    }
    EXPECT_EQ(paths.size(), 5u) << "five saves in one second are five files";

    // A fixed name that is taken gets a value of its own; the old file keeps its content.
    root.write("Ormaline/cover.jpg", "the user's own picture");
    std::string error;
    auto path = GalleryFiles::writeNew(root.path(), "Ormaline", "cover.jpg", bytes("new"), error);
    ASSERT_TRUE(path) << error;
    // The name is taken, so the save must report the path it really used.
    EXPECT_NE(*path, root.file("Ormaline/cover.jpg"));
    EXPECT_EQ(readAll(root.file("Ormaline/cover.jpg")), "the user's own picture");
    EXPECT_EQ(readAll(*path), "new");

    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(root.file("Ormaline"))) {
        EXPECT_NE(entry.path().filename().string().rfind(".ormaline-save", 0), 0u) << "no temporary file is left";
        ++files;
    }
    // Five shots, the user's cover.jpg and the new picture saved beside it make seven.
    EXPECT_EQ(files, 7u);
}

TEST(GalleryFiles, NamesThatLeaveTheAlbumAreRefused) {
    testing_support::TempDir root;
    const std::pair<const char*, const char*> cases[] = {
        {"../outside", "x_{0}.jpg"},  {"..", "x_{0}.jpg"},       {"", "x_{0}.jpg"},
        {"Ormaline", "../x_{0}.jpg"}, {"Ormaline", "sub/x.jpg"}, {"Ormaline", ""},
    };
    for (auto [album, pattern] : cases) {
        std::string error;
        // The root is a subfolder, so an album of "../outside" would appear in the temporary
        // folder, where it is looked for below.
        EXPECT_FALSE(GalleryFiles::writeNew(root.file("gallery"), album, pattern, bytes("x"), error))
            << album << " " << pattern;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(root.file("outside")));
    EXPECT_FALSE(std::filesystem::exists(root.file("x.jpg")));
}

TEST(GalleryFiles, AnAlbumThatCannotBeCreatedIsAnError) {
    testing_support::TempDir root;
    // A regular file stands where the root should be, so no folder can be made beneath it.
    root.write("file-not-folder", "x");
    std::string error;
    EXPECT_FALSE(GalleryFiles::writeNew(root.file("file-not-folder"), "Ormaline", "a_{0}.jpg", bytes("x"), error));
    EXPECT_NE(error.find("cannot create the album folder"), std::string::npos) << error;
}

TEST(GalleryFiles, TheDefaultRootIsTheXdgPicturesFolderWhateverTheSettings) {
    testing_support::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    // Without this, a real user's own folder settings could decide the result.
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    EXPECT_EQ(GalleryFiles::defaultRoot(), home.file("Pictures"));
    // The file holds the literal text $HOME, which defaultRoot has to replace with the home
    // folder.
    home.write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(GalleryFiles::defaultRoot(), home.file("Bilder"));
    // --gallery-dir is the host's to apply: it binds the gallery with that root instead.
    engine::Settings::set("gallery-dir", "/srv/gallery");
    EXPECT_EQ(GalleryFiles::defaultRoot(), home.file("Bilder"));
}

TEST(GalleryFiles, ANewFileGetsTheUsersUmask) {
    testing_support::TempDir root;
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        // The umask belongs to the whole process, so the old one is put back before an assertion
        // can leave the test.
        const mode_t old = ::umask(mask);
        std::string error;
        const auto path = GalleryFiles::writeNew(root.path(), "Ormaline", "OrmalinePhoto_{0}.jpg", bytes("x"), error);
        ::umask(old);
        ASSERT_TRUE(path) << error;
        struct stat info {};
        ASSERT_EQ(::stat(path->c_str(), &info), 0);
        // Mask 022 gives 0644, 077 gives 0600 and 002 gives 0664. A file left at a private 0600
        // would fail for the first and last.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
    }
}
