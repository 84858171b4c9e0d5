// The geocoding token is a secret: a headless run that looks a place name up with it, from a
// geocoding server on the loopback, leaves it in no log line, no output and no file it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services_http/LoopbackHttpServer.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kToken = "pk.eyJ1Ijoib3JtYWxpbmUtdGVzdCJ9.s3cr3t-T0ken_value";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(GeocodingToken, ARunThatUsesTheTokenWritesItNowhere) {
    testing_support::TempDir dir;
    testing_support::LoopbackHttpServer server;
    server.route("/places/-0.12,51.5.json", [](testing_support::LoopbackHttpServer&, int fd, const std::string&) {
        testing_support::LoopbackHttpServer::reply(
            fd, 200,
            R"({"features":[{"id":"place.1","text":"Westminster"},{"id":"country.2","text":"United Kingdom"}]})");
    });
    server.start();
    dir.write("secret/token", std::string(kToken) + "\n");
    const std::string run = dir.file("run");
    std::filesystem::create_directories(run);

    // Everything the run may write goes below run/: the data folder, the gallery, the log, the
    // console output and a screenshot of its last frame.
    // Ten seconds on the wall clock: the place is asked for about a second in, and the loopback
    // server answers at once.
    host_test::Process app({"--headless",
                            "--camera",
                            "test",
                            "--realtime",
                            "--frames",
                            "600",
                            "--scene",
                            "2",
                            "--location",
                            "fixed:51.5,-0.12",
                            "--geocoding-endpoint",
                            server.url("/places/"),
                            "--geocoding-token-file",
                            dir.file("secret/token"),
                            "--data-dir",
                            run + "/data",
                            "--gallery-dir",
                            run + "/gallery",
                            "--log-file",
                            run + "/log.txt",
                            "--screenshot",
                            run + "/last-frame.png"},
                           {}, run + "/console.txt");
    ASSERT_EQ(app.wait(std::chrono::seconds(90)), 0) << app.output();
    ASSERT_NE(app.output().find("Westminster, United Kingdom"), std::string::npos) << app.output();

    // The token did go out, to the geocoding server only.
    bool sent = false;
    for (const std::string& target : server.targets()) sent = sent || target.find(kToken) != std::string::npos;
    EXPECT_TRUE(sent) << "the place name came without the token: the test proves nothing";

    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(fileText(entry.path()).find("s3cr3t-T0ken"), std::string::npos) << entry.path() << " holds the token";
    }
    EXPECT_GE(files, 3u) << "the log, the console output and the screenshot at least";
    EXPECT_TRUE(std::filesystem::exists(run + "/log.txt"));
    EXPECT_TRUE(std::filesystem::exists(run + "/last-frame.png"));
}

TEST(GeocodingToken, AScenarioCannotCarryTheTokenAndTheRefusalDoesNotShowIt) {
    testing_support::TempDir dir;
    dir.write("token", std::string(kToken) + "\n");
    for (const std::string& setting : {std::string(R"("geocoding-token": ")") + kToken + "\"",
                                       R"("geocoding-token-file": ")" + dir.file("token") + "\""}) {
        dir.write("s.json", "{" + setting + R"(, "steps": [{"wait": 0.1}]})");
        const host_test::Outcome r = host_test::run(
            {"--headless", "--camera", "test", "--scenario", dir.file("s.json"), "--data-dir", dir.file("data")}, {},
            dir.file("output.txt"));
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("cannot be set by a scenario"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("s3cr3t-T0ken"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << "nothing ran";
    }
}
