// Durable writes: the temporary file has a unique name, is made with the user's umask, never
// follows a name planted beside the target, and leftovers of a killed run are cleared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/storage/DurableFile.h"
#include "support/TempDir.h"

namespace {

// Files are written through writeFileDurably into a temporary folder, then judged by what is left
// on disk: their bytes, their permission bits and the names beside them. This helper reads a file
// back whole, following a link if the path is one. UmaskScope varies the process umask for the
// permission test. The last test fills a folder with finished and unfinished names and checks that
// the cleanup agrees with isUnfinishedWrite about each.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The umask belongs to the whole process, and umask() returns the previous value as it sets a new
// one. Restoring it in the destructor also covers a failed ASSERT, which returns early from the
// test.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : _old(::umask(mask)) {}
    ~UmaskScope() { ::umask(_old); }

private:
    mode_t _old;
};

}  // namespace

TEST(DurableFile, TheFileGetsTheUsersUmaskAndNoTemporaryFileIsLeft) {
    testing_support::TempDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        UmaskScope scope(mask);
        // The mask is printed in decimal, so 022 gives photo-18.png; each mask gets a new file
        // rather than replacing one with older permissions.
        const std::string path = dir.file("photo-" + std::to_string(mask) + ".png");
        ASSERT_TRUE(engine::writeFileDurably(path, "abc", 3));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The file type bits are masked off first. The expected modes are 0644, 0600 and 0664 in
        // turn.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
        EXPECT_EQ(engine::userFileMode(), 0666u & ~mask) << "read back without changing it";
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(engine::isUnfinishedWrite(entry.path().filename().string())) << entry.path();
}

TEST(DurableFile, AFileOrLinkPlantedUnderTheOldFixedTemporaryNameIsNeverWrittenThrough) {
    testing_support::TempDir dir;
    const std::string victim = dir.file("victim");
    dir.write("victim", "precious");
    const std::string path = dir.file("a.png");
    // The link points at the victim, so a write that opened this name would overwrite the victim's
    // contents.
    std::filesystem::create_symlink(victim, path + ".part");
    ASSERT_TRUE(engine::writeFileDurably(path, "new bytes", 9));
    EXPECT_EQ(contents(path), "new bytes");
    EXPECT_EQ(contents(victim), "precious");
}

TEST(DurableFile, OnlyTheTemporaryFilesOfUnfinishedWritesAreRemoved) {
    struct Case {
        const char* name;
        bool unfinished;
    };
    // A match needs a name before .part- and exactly six letters or digits after it; three
    // characters, an underscore or an empty front part fail.
    const Case cases[] = {
        {"2020-01-01T10:00:001.png.part-a1B2c3", true},
        {"unreadable-photos-1.xml.part-zzzzzz", true},
        {"2020-01-01T10:00:001.png", false},
        {"2020-01-01T10:00:001.png.part", false},
        {"notes.part-abc", false},
        {"notes.part-abc_ef", false},
        {".part-abcdef", false},
        {"preferences.sqlite-wal", false},
    };
    testing_support::TempDir dir;
    size_t expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(engine::isUnfinishedWrite(c.name), c.unfinished) << c.name;
        dir.write(c.name, "x");
        // The bool adds 0 or 1, so the two true cases make 2.
        expected += c.unfinished;
    }
    // The folder's name fits the pattern, which shows that the cleanup looks at the kind of entry
    // as well as its name.
    std::filesystem::create_directories(dir.file("sub.png.part-qwerty"));
    EXPECT_EQ(engine::removeUnfinishedWrites(dir.path()), expected);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.unfinished) << c.name;
    EXPECT_TRUE(std::filesystem::exists(dir.file("sub.png.part-qwerty"))) << "a folder is not a write of ours";
    // A folder that does not exist counts as nothing to remove.
    EXPECT_EQ(engine::removeUnfinishedWrites(dir.file("missing")), 0u);
}
