// Kills a session that pins, imports, re-dates, stars and deletes photos at random moments with
// SIGKILL, restarts on the same data folder after each kill and checks that nothing is damaged
// and no finished pin is lost. ORMALINE_CRASH_KILLS sets the number of kills (the full run is
// 200 or more; the suite's default keeps it short), ORMALINE_CRASH_SEED the random stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

unsigned envNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

std::string selfPath() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

// Starts this program with args; its standard output goes to outFd (-1: nowhere).
pid_t spawnSelf(const std::vector<std::string>& args, int outFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string self = selfPath();
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Check {
    int status = -1;
    std::string output;
};

Check runCheck(const std::string& dataDir, const std::string& journal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = spawnSelf({"--crash-check", dataDir, journal}, fds[1]);
    ::close(fds[1]);
    Check check;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        check.output.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    if (pid > 0) ::waitpid(pid, &check.status, 0);
    return check;
}

// Waits until the child says it pinned a photo (a line on fd) or ends; false when it ended or
// said nothing within the bound. The bound only stops a test whose child hangs: a slow machine
// just takes longer to get there.
bool waitForFirstPin(int fd) {
    constexpr int BOUND_MS = 240'000;
    pollfd ready{fd, POLLIN, 0};
    int polled;
    do polled = ::poll(&ready, 1, BOUND_MS);
    while (polled < 0 && errno == EINTR);
    if (polled <= 0) return false;
    char said[16];
    return ::read(fd, said, sizeof said) > 0;
}

size_t countLines(const std::string& text, const std::string& prefix) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += prefix.size())
        if (at == 0 || text[at - 1] == '\n') ++count;
    return count;
}

}  // namespace

TEST(PhotoLibraryCrash, AKilledSessionLeavesAWholeLibraryAndLosesNoFinishedPin) {
    const unsigned kills = envNumber("ORMALINE_CRASH_KILLS", 30);
    const unsigned seed = envNumber("ORMALINE_CRASH_SEED", static_cast<unsigned>(std::random_device()()));
    std::mt19937 random(seed);
    testing_support::TempDir root;
    const std::string dataDir = root.file("data");
    const std::string journal = root.file("journal");

    size_t losses = 0, problems = 0, stars = 0, records = 0;
    for (unsigned kill = 0; kill < kills; ++kill) {
        int said[2];
        ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
        const pid_t child = spawnSelf({"--crash-child", dataDir, journal, std::to_string(random())}, said[1]);
        ::close(said[1]);
        ASSERT_GT(child, 0) << "the session could not be started";
        // Every other kill (the first among them) comes only once the session has pinned a
        // photo, so that there is always a library to check however slow the machine; the
        // others come at any moment from the middle of start-up on.
        bool pinned = false;
        if (kill % 2 == 0) pinned = waitForFirstPin(said[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(2'000 + random() % 200'000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Kept open until the session is gone: its word must never meet a closed pipe.
        ::close(said[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the session ended by itself (status " << status << ") before kill " << kill + 1;
        if (kill % 2 == 0) {
            ASSERT_TRUE(pinned) << "the session pinned no photo before kill " << kill + 1;
        }

        const Check check = runCheck(dataDir, journal);
        losses += countLines(check.output, "LOSS ");
        problems += countLines(check.output, "PROBLEM ");
        stars += countLines(check.output, "STAR ");
        EXPECT_TRUE(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0)
            << "after kill " << kill + 1 << " (seed " << seed << "):\n"
            << check.output;
        if (const size_t at = check.output.rfind("RECORDS "); at != std::string::npos)
            records = std::strtoul(check.output.c_str() + at + 8, nullptr, 10);
        if (::testing::Test::HasFailure() && losses + problems + stars > 20) break;
    }
    std::printf("kills %u, losses %zu, stars lost %zu, other problems %zu, photos at the end %zu (seed %u)\n", kills,
                losses, stars, problems, records, seed);
    EXPECT_EQ(losses, 0u);
    EXPECT_EQ(stars, 0u);
    EXPECT_EQ(problems, 0u);
    EXPECT_GT(records, 0u) << "no pin ever finished";
}
