// A web address that could not be opened is told to the caller's failure handler, on the main
// thread, whether xdg-open would not start or found no browser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "services/device/linux/XdgOpenBrowser.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;

TEST(XdgOpenBrowserFailure, EachWayOfNotOpeningIsReported) {
    struct Case {
        const char* name;
        const char* script;  // nullptr: no xdg-open at all
        bool fails;
    };
    for (const Case& c : {Case{"no browser", "#!/bin/sh\nexit 3\n", true}, Case{"missing", nullptr, true},
                          Case{"opened", "#!/bin/sh\nexit 0\n", false}}) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        if (c.script) {
            dir.write("bin/xdg-open", c.script);
            chmod(dir.file("bin/xdg-open").c_str(), 0755);
        }
        setenv("PATH", dir.file("bin").c_str(), 1);
        int failures = 0;
        XdgOpenBrowser browser([&] { ++failures; });
        browser.openUrl("https://example.com/privacy-policy");
        const auto deadline = std::chrono::steady_clock::now() + (c.fails ? 10s : 500ms);
        while (failures == 0 && std::chrono::steady_clock::now() < deadline) {
            testing_support::runFrame();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
}
