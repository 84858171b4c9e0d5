// The preference store: values survive a restart of the app, and a writer killed in the middle of
// a save leaves the previous or the new state, never a mix.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/storage/PreferenceStore.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Runs body in a child process (a separate run of the app on the same data) and waits for it.
template <class F> void inChildProcess(F body) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST(PreferenceStore, ValuesSurviveARestartOnlyOnceSaved) {
    testing_support::TempDir dir;
    const std::string file = dir.file("preferences.sqlite");
    const std::string awkwardKey = "it's \"odd\"; DROP TABLE prefs; --";
    inChildProcess([&] {
        PreferenceStore::filePath(file);
        PreferenceStore::setInt("runs", 3);
        PreferenceStore::setFloat("scale", 0.1f);
        PreferenceStore::setString("photos", std::string("<xml>\0after nul</xml>", 21));
        PreferenceStore::setString(awkwardKey, "kept");
        PreferenceStore::setInt("gone", 1);
        if (!PreferenceStore::save()) _exit(1);
        PreferenceStore::deleteKey("gone");
        PreferenceStore::setInt("second", 2);
        if (!PreferenceStore::save()) _exit(1);
        PreferenceStore::setInt("lost", 9);  // never saved: gone with the run
    });

    PreferenceStore::filePath(file);
    EXPECT_EQ(PreferenceStore::getInt("runs"), 3);
    EXPECT_EQ(PreferenceStore::getFloat("scale"), 0.1f);
    EXPECT_EQ(PreferenceStore::getString("photos"), std::string("<xml>\0after nul</xml>", 21));
    EXPECT_EQ(PreferenceStore::getString(awkwardKey), "kept");
    EXPECT_FALSE(PreferenceStore::hasKey("gone"));
    EXPECT_EQ(PreferenceStore::getInt("second"), 2);
    EXPECT_FALSE(PreferenceStore::hasKey("lost"));
    EXPECT_EQ(PreferenceStore::getInt("missing", -1), -1);
    EXPECT_EQ(PreferenceStore::getString("runs", "fallback"), "fallback") << "types do not mix";
}

TEST(PreferenceStore, WriterKilledDuringSavesLeavesOneWholeState) {
    testing_support::TempDir dir;
    const std::string file = dir.file("preferences.sqlite");
    constexpr int KEYS = 300;
    // The writer says when its first generation is on the disk; it is killed only after that,
    // at a random moment of the saves that follow, however slow the machine is.
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(said[0]);
        PreferenceStore::filePath(file);
        const std::string padding(2000, 'x');
        for (int generation = 1;; ++generation) {
            for (int k = 0; k < KEYS; ++k) {
                PreferenceStore::setInt("key" + std::to_string(k), generation);
                PreferenceStore::setString("text" + std::to_string(k), padding + std::to_string(generation));
            }
            if (PreferenceStore::save() && said[1] >= 0) {
                (void)!::write(said[1], "1", 1);
                ::close(said[1]);
                said[1] = -1;
            }
        }
    }
    ::close(said[1]);
    // The bound only ends a test whose writer hangs.
    pollfd ready{said[0], POLLIN, 0};
    int polled;
    do polled = ::poll(&ready, 1, 240'000);
    while (polled < 0 && errno == EINTR);
    char first = 0;
    const bool saved = polled > 0 && ::read(said[0], &first, 1) == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::random_device()() % 400));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(said[0]);
    ASSERT_TRUE(saved) << "the writer never said its first save was done";

    PreferenceStore::filePath(file);
    const int generation = PreferenceStore::getInt("key0", 0);
    ASSERT_GE(generation, 1) << "the writer said it saved";
    for (int k = 0; k < KEYS; ++k) {
        ASSERT_EQ(PreferenceStore::getInt("key" + std::to_string(k)), generation) << k;
        ASSERT_EQ(PreferenceStore::getString("text" + std::to_string(k)),
                  std::string(2000, 'x') + std::to_string(generation));
    }
}

TEST(PreferenceStore, UnopenableStoreWorksInMemoryAndNeverClaimsASave) {
    auto log = CaptureLogSink::attach();
    PreferenceStore::filePath("/proc/no-such-folder/preferences.sqlite");
    PreferenceStore::setString("photos", "kept for the run");
    EXPECT_EQ(PreferenceStore::getString("photos"), "kept for the run");
    EXPECT_FALSE(PreferenceStore::save());
    EXPECT_TRUE(log->contains("/proc/no-such-folder/preferences.sqlite"));
}

TEST(PreferenceStore, DeleteAllClearsTheStoreOnSave) {
    testing_support::TempDir dir;
    const std::string file = dir.file("p.sqlite");
    inChildProcess([&] {
        PreferenceStore::filePath(file);
        PreferenceStore::setInt("a", 1);
        PreferenceStore::save();
        PreferenceStore::deleteAll();
        PreferenceStore::setInt("b", 2);
        PreferenceStore::save();
    });
    PreferenceStore::filePath(file);
    EXPECT_FALSE(PreferenceStore::hasKey("a"));
    EXPECT_EQ(PreferenceStore::getInt("b"), 2);
}

// Rows written by another program or an older version may hold text under a number kind. The
// store reads what the row holds: text that is no number of that kind stays text, never 0.
TEST(PreferenceStore, ARowWhoseKindDoesNotFitItsValueReadsAsWhatItHolds) {
    testing_support::TempDir dir;
    const std::string file = dir.file("p.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                           "INSERT INTO prefs VALUES ('list', 0, '<ArrayOfPhotoData />');"
                           "INSERT INTO prefs VALUES ('note', 1, 'not a float');"
                           "INSERT INTO prefs VALUES ('twelve', 0, '12');"
                           "INSERT INTO prefs VALUES ('half', 1, '0.5');"
                           "INSERT INTO prefs VALUES ('count', 0, 7);"
                           "INSERT INTO prefs VALUES ('ratio', 1, 0.25);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    PreferenceStore::filePath(file);
    EXPECT_EQ(PreferenceStore::getString("list"), "<ArrayOfPhotoData />");
    EXPECT_EQ(PreferenceStore::getInt("list", -1), -1);
    EXPECT_EQ(PreferenceStore::getString("note"), "not a float");
    EXPECT_EQ(PreferenceStore::getInt("twelve"), 12);
    EXPECT_FLOAT_EQ(PreferenceStore::getFloat("half"), 0.5f);
    EXPECT_EQ(PreferenceStore::getInt("count"), 7);

    // Whatever its kind, a value can be had as text, to be kept aside.
    EXPECT_EQ(PreferenceStore::storedText("list"), "<ArrayOfPhotoData />");
    EXPECT_EQ(PreferenceStore::storedText("count"), "7");
    EXPECT_EQ(PreferenceStore::storedText("ratio"), "0.25");
    EXPECT_EQ(PreferenceStore::storedText("absent"), std::nullopt);
}
