// Opening web addresses: only http and https, handed to xdg-open as one argument with no shell.
// The tests put a stand-in xdg-open first on PATH that writes down what it was given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "services/device/fake/FakeBrowser.h"
#include "services/device/linux/XdgOpenBrowser.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;

namespace {

// Runs XdgOpenBrowser against a shell script in a temporary folder and judges it by the file that
// script appends to. The script runs in a process of its own, so its output is polled for, and a
// check that nothing ran has to wait first. PATH decides which xdg-open is found, so it is set
// before a browser opens anything. FakeBrowser needs none of this and is checked through its list
// of opened addresses.
class XdgOpenBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each argument on its own line, then a marker line, in one append per call so that two
        // browsers opened at once never interleave; a shell would have expanded $(...).
        dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" --- >> \"" + dir.file("opened.txt") + "\"\n");
        // A file without execute permission is not run when found on PATH.
        chmod(dir.file("bin/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        setenv("PATH", (dir.file("bin") + ":" + (path ? path : "")).c_str(), 1);
    }

    // Returns as soon as the file holds a marker for each expected call. After five seconds it
    // returns whatever is there, so a lost call fails the caller's comparison instead of hanging
    // the test. A file not created yet reads as empty text.
    std::string waitForOpened(int calls) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(dir.file("opened.txt"));
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            size_t markers = 0;
            // Markers are counted anywhere in the text, so an address used with this helper must
            // not contain three dashes itself.
            for (size_t at = text.find("---"); at != std::string::npos; at = text.find("---", at + 1)) ++markers;
            if (markers >= static_cast<size_t>(calls)) break;
            std::this_thread::sleep_for(5ms);
        }
        return text;
    }

    testing_support::TempDir dir;
};

}  // namespace

TEST_F(XdgOpenBrowserTest, HandsTheAddressOverAsOneArgumentUntouched) {
    XdgOpenBrowser xdgOpen;
    Browser& browser = xdgOpen;
    // A shell would run the touch command in this address and create the file checked for at the
    // end. ${IFS} would expand to whitespace there, which keeps a literal space out of the
    // address.
    const std::string tricky =
        "https://example.com/privacy-policy?a=1&b=$(touch${IFS}" + dir.file("pwned") + ");x=`id`&c='q'";
    EXPECT_TRUE(browser.openUrl("https://example.com/privacy-policy"));
    EXPECT_TRUE(browser.openUrl(tricky));
    // The two calls run side by side, so either may land first.
    const std::string opened = waitForOpened(2);
    const std::string plainFirst = "https://example.com/privacy-policy\n---\n" + tricky + "\n---\n";
    const std::string trickyFirst = tricky + "\n---\nhttps://example.com/privacy-policy\n---\n";
    EXPECT_TRUE(opened == plainFirst || opened == trickyFirst) << opened;
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST_F(XdgOpenBrowserTest, RefusesWhatIsNotAWebAddress) {
    auto log = engine::CaptureLogSink::attach();
    XdgOpenBrowser browser;
    // Besides other schemes, the list has addresses without a host, whitespace before, inside and
    // after an address, an option for xdg-open itself and the empty string.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "http://",
                            "https:///path", " https://example.com", "https://exa mple.com", "https://example.com/\n",
                            "--help", "mailto:someone@example.com", ""})
        EXPECT_FALSE(browser.openUrl(url)) << url;
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(dir.file("opened.txt"))) << "xdg-open never ran";
    EXPECT_TRUE(log->contains("only http and https addresses are opened"));
    // The scheme is matched whatever its case, and earlier refusals do not stop a later address.
    EXPECT_TRUE(browser.openUrl("HTTPS://Example.com/Policy"));
}

TEST_F(XdgOpenBrowserTest, AMissingXdgOpenIsReportedNotCrashedOn) {
    // PATH is replaced, not extended, so that an installed xdg-open cannot be found either.
    setenv("PATH", dir.file("empty").c_str(), 1);
    auto log = engine::CaptureLogSink::attach();
    XdgOpenBrowser browser;
    EXPECT_FALSE(browser.openUrl("https://example.com/privacy-policy?token=abc"));
    EXPECT_TRUE(log->contains("Cannot start xdg-open to open \"https://example.com/privacy-policy\""));
    // The query can carry a token, so the logged address ends before the question mark and no
    // other line may show it.
    for (auto& line : log->lines()) EXPECT_EQ(line.text.find("token=abc"), std::string::npos);
}

TEST(FakeBrowser, RecordsWhatItOpensAndRefusesLikeTheRealOne) {
    FakeBrowser browser;
    EXPECT_TRUE(browser.openUrl("https://example.com/privacy-policy"));
    EXPECT_FALSE(browser.openUrl("file:///etc/passwd"));
    // The refused address leaves no entry.
    EXPECT_EQ(browser.opened, std::vector<std::string>{"https://example.com/privacy-policy"});
}
