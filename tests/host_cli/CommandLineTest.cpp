// The ormaline executable as a user starts it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

using host_test::Outcome;

// Runs ormaline with the given arguments in a fresh folder of its own; output goes to a file there.
class CommandLine : public ::testing::Test {
protected:
    // Each call reuses the same output file, so read the text from the returned Outcome. Tests
    // that set environment variables call host_test::run directly instead.
    Outcome run(const std::vector<std::string>& args) {
        return host_test::run(host_test::withTestCamera(args), {}, dir.file("output.txt"));
    }
    // New for each test, but shared by all the runs inside one test. What one run leaves here is
    // still there for the next.
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(CommandLine, HelpListsTheFlags) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--data-dir", "--headless", "--frames"})
        EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
    // The offline map's data credited as its licences ask.
    for (const char* credit : {"OpenStreetMap contributors, ODbL", "Natural Earth", "GeoNames (geonames.org), CC BY 4.0"})
        EXPECT_NE(r.output.find(credit), std::string::npos) << credit;
}

TEST_F(CommandLine, UnknownFlagOrMissingArgumentIsRefused) {
    Outcome unknown = run({"--no-such-flag"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("--no-such-flag"), std::string::npos);
    // A flag that lacks its value ends with the same status as an unknown flag.
    EXPECT_EQ(run({"--frames"}).exitCode, 2);
}

TEST_F(CommandLine, HeadlessRunOfTenFramesExitsCleanlyAndUsesTheDataFolder) {
    // Only a path at this point. The test never creates the folder, so finding it afterwards shows
    // that the host did.
    const std::string data = dir.file("data");
    Outcome r = run({"--headless", "--frames", "10", "--data-dir", data});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST_F(CommandLine, ArSceneTracksWithTheTestCameraAndShowsItsFeed) {
    const std::string shot = dir.file("ar.png");
    Outcome r = run({"--headless", "--realtime", "--scene", "2", "--frames", "120", "--screen", "180x320", "--camera",
                     "test", "--screenshot", shot, "--data-dir", dir.file("data")});
    // Stops here on a failed run, with the host's output, since the picture is only worth reading
    // after a good one.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Tracking"), std::string::npos) << r.output;
    auto picture = engine::loadImageFile(shot);
    ASSERT_NE(picture, nullptr);
    // The generated feed is bright colour bars; an empty view would be the black clear colour.
    double brightness = 0;
    // Samples a grid instead of reading every pixel: every eighth column and row of 180 x 320
    // makes 23 x 40 points.
    for (int y = 0; y < picture->height(); y += 8)
        for (int x = 0; x < picture->width(); x += 8) {
            // The channels run from 0 to 1, so the mean does too: a black picture gives 0.
            const glm::vec4 c = picture->getPixel(x, y);
            brightness += (c.r + c.g + c.b) / 3.0;
        }
    brightness /= (picture->width() / 8.0) * (picture->height() / 8.0);
    EXPECT_GT(brightness, 0.3);
}

// Every value is checked before anything runs: a bad one ends the run at once with exit status 2
// and the reason, and nothing of the app has started (no data folder, no GPU context).
TEST_F(CommandLine, BadValuesAreRefusedAtStartUpWithTheReason) {
    // The arguments are added after the common ones. The reason is looked for as part of the
    // output, so it may stop where the rest depends on the build, as "(0 to " does before the
    // number of the last scene.
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // The values sit where a lenient check would slip. "1e3" begins with a digit, so a parser that
    // stops at the first odd character would take it as 1, and 99999999999 does not fit in 32
    // bits. Latitude 91 and longitude 181 are one degree past their limits, and "16x" has a width
    // but no height. A new flag that takes a value belongs in this table with its exact wording.
    const Case cases[] = {
        {{"--frames", "-1"}, "--frames wants a whole number from 1 up, not '-1'"},
        {{"--frames", "abc"}, "--frames wants a whole number from 1 up, not 'abc'"},
        {{"--frames", ""}, "--frames wants a whole number from 1 up, not ''"},
        {{"--frames", "1e3"}, "--frames wants a whole number from 1 up, not '1e3'"},
        {{"--frames", "99999999999"}, "--frames wants a whole number from 1 up, not '99999999999'"},
        {{"--scene", "abc"}, "--scene wants a whole number from 0 up, not 'abc'"},
        {{"--scene", "99"}, "--scene 99 is not in the build list (0 to "},
        {{"--headless=0"}, "--headless is a switch and takes no value ('--headless=0')"},
        {{"--free-mb", "-5"}, "--free-mb wants a whole number from 0 up, not '-5'"},
        {{"--location", "nonsense"},
         "--location 'nonsense' is none of auto, gpsd[:HOST:PORT], geoclue, nmea:FILE, gpx:FILE"},
        {{"--location", "fixed:91,0"}, "--location 'fixed:91,0': the latitude is beyond the poles (-90 to 90)"},
        {{"--location", "fixed:0,181"}, "--location 'fixed:0,181': the longitude is outside -180 to 180"},
        {{"--location", "gpsd:localhost:http"}, "--location 'gpsd:localhost:http': the gpsd port is not a port number"},
        {{"--location", "nmea:/no/such/walk.nmea"},
         "--location nmea:FILE names /no/such/walk.nmea, which does not exist"},
        {{"--tiles", "bogus"}, "--tiles 'bogus' is none of offline, mbtiles:FILE, dir:DIR, url:TEMPLATE, none"},
        {{"--tiles", "dir:/no/such/tiles"}, "--tiles dir:DIR names /no/such/tiles, which is not a folder"},
        {{"--tiles", "url:https://t.example/tile.png?key=sk.secret"},
         "--tiles url:TEMPLATE wants an http or https address with {z}, {x} and {y} in it, not "
         "'https://t.example/tile.png'"},
        {{"--pick", "/no/such/picture.png"}, "--pick names /no/such/picture.png, which does not exist"},
        {{"--camera", "test:1x1"}, "--camera 'test:1x1' is not a test size like test:640x480"},
        {{"--ar", "phone"}, "--ar 'phone' is none of auto, xr, orientation"},
        {{"--front-camera", "/no/such/clip.mp4"}, "--front-camera names /no/such/clip.mp4, which does not exist"},
        {{"--front-camera", "world"}, "--front-camera world is what the back camera films; the front camera is test"},
        {{"--screen", "16x"}, "--screen wants WIDTHxHEIGHT in pixels (like 1080x1920), not '16x'"},
        {{"--privacy-url", "ftp://ormaline.app"},
         "--privacy-url wants an http or https address, not 'ftp://ormaline.app'"},
        {{"--geocoding-endpoint", "places/"}, "--geocoding-endpoint wants an http or https address"},
        {{"--album", "../Pictures"}, "--album wants a plain folder name"},
        {{"--deny", " "}, "--deny wants permission names like RECORD_AUDIO, not ' '"},
        {{"--rotate-at-frame", "0"}, "--rotate-at-frame wants a whole number from 1 up, not '0'"},
        {{"--resources", "/no/such/resources"}, "--resources names /no/such/resources, which is not a folder"},
        {{"--log-file", "/no/such/folder/log.txt"},
         "--log-file names /no/such/folder/log.txt, whose folder does not exist"},
        {{"--geocoding-token-file", "/no/such/token"},
         "--geocoding-token-file names /no/such/token, which does not exist"},
        {{"--frames", "2", "stray"}, "The following argument was not expected: stray (see --help)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir", dir.file("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        // Names the case in failure messages. "--headless=0" is a single argument, so there may be
        // no second one to show.
        const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.output;
        // Looks for the program's name and the reason in one piece, so the reason has to follow
        // the name directly.
        EXPECT_NE(r.output.find(std::string("ormaline: ") + c.reason), std::string::npos) << shown << "\n" << r.output;
        // Only the tile address carries this key. Its reason prints the address up to the question
        // mark, so the query is cut off before anything is shown.
        EXPECT_EQ(r.output.find("sk.secret"), std::string::npos) << "a key in a tile address is never shown";
        // A successful start logs a line with these words, so their absence shows that the refusal
        // came before the GPU was set up.
        EXPECT_EQ(r.output.find("GPU context"), std::string::npos) << shown << ": refused before anything ran";
        // The folder is shared by all cases and never removed in this loop, so once one case
        // creates it, the cases after it fail too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << shown;
    }
}

TEST_F(CommandLine, AScreenLargerThanTheGpuCanDrawIsRefusedBeforeTheFirstFrame) {
    // Both sides are too large. The limit is known only once there is a GPU context, so unlike the
    // test above this one does not forbid the line about it.
    const Outcome r = run({"--headless", "--screen", "16385x16385", "--data-dir", dir.file("data")});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // Stops before the number, because the limit depends on the GPU the test runs on.
    EXPECT_NE(r.output.find("ormaline: --screen 16385x16385 is larger than this GPU can draw: at most "),
              std::string::npos)
        << r.output;
    // The search is case-sensitive, so "--screen" in the reason does not count as a match.
    EXPECT_EQ(r.output.find("Scene"), std::string::npos) << "no scene was loaded";
}

// Some flags can only be checked once the host has a GPU (the largest screen it draws), and a
// scenario's settings count as flags: whatever refuses the command line, the run has written
// nothing by then, neither the default data folder nor the log file nor the scenario's output.
TEST_F(CommandLine, ARefusedCommandLineWritesNothing) {
    // A valid scenario. Its case is refused for the scene number given beside it, which shows that
    // a good scenario does not let a bad flag through.
    dir.write("scenarios/empty.json", R"({"steps": [{"wait": 1}]})");
    // The oversized screen is set inside the scenario and not on the command line, yet it must be
    // refused in the same way.
    dir.write("scenarios/huge.json", R"({"screen": "99999x99999", "steps": [{"wait": 1}]})");
    // The step name is misspelt on purpose, so the scenario is well-formed JSON with a step nobody
    // knows.
    dir.write("scenarios/bad-step.json", R"({"steps": [{"wiat": 1}]})");
    // Deeper than the JSON library's recursion can go on the stack.
    dir.write("scenarios/deep.json",
              "{\"steps\": [{\"tap\": " + std::string(70000, '[') + std::string(70000, ']') + "}]}");
    // Neither path is created by the test, so finding one after a run means that the host wrote
    // it.
    const std::string log = dir.file("run.log"), out = dir.file("shots");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--screen", "99999x99999"}, "--screen 99999x99999 is larger than this GPU can draw"},
        {{"--screen", "99999x99999", "--log-file", log}, "--screen 99999x99999 is larger than this GPU can draw"},
        {{"--scenario", dir.file("scenarios/huge.json"), "--out", out}, "is larger than this GPU can draw"},
        {{"--scenario", dir.file("scenarios/empty.json"), "--out", out, "--scene", "99"},
         "--scene 99 is not in the build list"},
        {{"--scenario", dir.file("scenarios/bad-step.json"), "--out", out}, "unknown step"},
        {{"--scenario", dir.file("scenarios/deep.json"), "--out", out},
         "deep.json: the scenario nests arrays and objects more than 64 levels deep"},
        {{"--frames", "0", "--log-file", log}, "--frames wants a whole number from 1 up"},
    };
    // No --data-dir is passed, so the host would fall back to its default folder. Pointing HOME
    // and XDG_DATA_HOME here keeps that away from the real home folder and lets the test look for
    // it.
    const std::string home = dir.file("home"), xdg = dir.file("xdg");
    for (const Case& c : cases) {
        // Made again for each case, since the end of the loop removes them and is_empty below
        // needs an existing folder.
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(xdg);
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = host_test::run(args, {{"HOME", home}, {"XDG_DATA_HOME", xdg}}, dir.file("output.txt"));
        // Every case here has at least two arguments, so the second can be used without a check.
        const std::string shown = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << shown << "\n" << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(xdg)) << shown << ": no data folder";
        // Covers the other usual place for user data, under HOME, in case XDG_DATA_HOME was
        // ignored.
        EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/ormaline")) << shown;
        EXPECT_FALSE(std::filesystem::exists(log)) << shown << ": no log file";
        EXPECT_FALSE(std::filesystem::exists(out)) << shown << ": no output folder";
        // A relative path, so this looks in the folder the test program itself was started from.
        EXPECT_FALSE(std::filesystem::exists("ormaline-data")) << shown;
        // Clears everything after each case, so that something written by one is not blamed on the
        // next. Removing a path that does not exist is no error, which is the normal case for the
        // log and the output folder.
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(xdg);
        std::filesystem::remove_all(log);
        std::filesystem::remove_all(out);
    }
}

// Lines logged before the run may write (the GPU context, a display that would not open) still
// reach the log file once it opens.
TEST_F(CommandLine, TheLogFileHoldsTheLinesFromBeforeItOpened) {
    const std::string log = dir.file("run.log");
    const Outcome r =
        run({"--headless", "--frames", "2", "--screen", "90x160", "--log-file", log, "--data-dir", dir.file("data")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(log);
    // Stream buffer iterators copy the file byte for byte, white space included. The second, empty
    // one marks the end.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path is matched with its quotes, so the line has to name exactly this folder.
    const size_t gpu = text.find("GPU context: "), data = text.find("Data folder: \"" + dir.file("data") + "\"");
    // If either line is missing, find gives the largest size_t, and the comparison below would
    // mean little. These two checks say which line is gone.
    EXPECT_NE(gpu, std::string::npos) << text;
    EXPECT_NE(data, std::string::npos) << text;
    // The GPU line is logged before the file is open and the folder line later, so the lines held
    // back must be written first and in their order.
    EXPECT_LT(gpu, data) << text;
}

// Paths the host reads from outside at the start are regular files (a serial receiver too, for
// NMEA): a FIFO or a device would hold the start for good, and /dev/zero or a huge file would fill
// the memory. Each is refused at once with one line, on the command line and from a scenario.
TEST_F(CommandLine, LocationAndPickSourcesThatCannotBeReadWholeAreRefusedAtOnce) {
    const std::string pipe = dir.file("pipe"), folder = dir.file("folder"), huge = dir.file("huge.gpx");
    // Opening a FIFO for reading waits until something writes to it, and nothing here does. The
    // host therefore has to look at the kind of file before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    // Begins like a real GPX file, so its size is the only thing left to refuse it for.
    dir.write("huge.gpx", "<gpx>");
    // 1 GiB, sixteen times the 64 MB limit. The ull suffix makes the shift a 64-bit one.
    std::filesystem::resize_file(huge, 1ull << 30);  // sparse: nothing on disk
    // The pick is a relative name, while the reason expected below gives the full path in the
    // folder where the scenario lies.
    dir.write("pick-pipe.json", R"({"steps": [{"pick": "pipe"}]})");
    // The raw string is closed and opened again to put the path between the two quotes of the JSON
    // value.
    dir.write("location-pipe.json", R"({"location": "gpx:)" + pipe + R"(", "steps": [{"wait": 1}]})");
    // The reasons here are built from paths at run time, so the struct has to own them as strings.
    // A const char* would point into a temporary that is already gone.
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The same file can get a different reason from each flag. NMEA may come from a serial
    // receiver, so a device as such is allowed there, and /dev/zero is refused for being no serial
    // port. GPX takes regular files only.
    const Case cases[] = {
        {{"--location", "gpx:/dev/zero"}, "--location gpx:FILE names /dev/zero, which is not a regular file"},
        {{"--location", "nmea:/dev/zero"}, "--location nmea:FILE names /dev/zero, a device that is no serial port"},
        {{"--location", "gpx:" + pipe}, "--location gpx:FILE names " + pipe + ", which is not a regular file"},
        {{"--location", "nmea:" + pipe}, "--location nmea:FILE names " + pipe + ", which is not a regular file"},
        {{"--location", "gpx:" + folder}, "--location gpx:FILE names " + folder + ", which is a folder"},
        {{"--location", "gpx:" + huge}, "--location gpx:FILE names " + huge + ", which is larger than 64 MB"},
        {{"--location", "nmea:" + huge}, "--location nmea:FILE names " + huge + ", which is larger than 64 MB"},
        {{"--pick", pipe}, "--pick names " + pipe + ", which is not a regular file"},
        {{"--pick", "/dev/zero"}, "--pick names /dev/zero, which is not a regular file"},
        {{"--scenario", dir.file("pick-pipe.json")}, "step 1: pick names " + pipe + ", which is not a regular file"},
        {{"--scenario", dir.file("location-pipe.json")},
         "--location gpx:FILE names " + pipe + ", which is not a regular file"},
    };
    for (const Case& c : cases) {
        // The output folder is the test folder itself, which already exists, so only the data
        // folder can show whether a run got going.
        std::vector<std::string> args = {"--headless", "--data-dir", dir.file("data"), "--out", dir.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        const std::string shown = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.output;
        // The program's name and the reason are looked for separately, so other text may stand
        // between them.
        EXPECT_NE(r.output.find("ormaline: "), std::string::npos) << shown << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << shown << "\n" << r.output;
        // Exactly one line end means that the reason was the whole output, with no log lines
        // before it and no second complaint after it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << shown << ": one line\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << shown;
    }
}

// The other files the start opens or reads whole: the token file, the log file, a camera clip or
// picture and the tiles. A FIFO nobody writes to (or reads from, for the log) would hold the start
// for good, /dev/zero or a file without a line end would fill the memory; each is refused at once.
TEST_F(CommandLine, StartFilesThatWouldHoldTheStartOrNeverEndAreRefusedAtOnce) {
    const std::string pipe = dir.file("pipe"), folder = dir.file("folder"), endless = dir.file("endless-token");
    // Nothing opens the other end, so a plain open would wait for ever, whether for reading (the
    // token, the clips, the tiles) or for writing (the log).
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    dir.write("endless-token", "x");
    // The added bytes are all zero, so the first line starts with "x" and never ends. The host has
    // to give up at its 64 KB limit and not look for a line end through the whole 1 GiB.
    std::filesystem::resize_file(endless, 1ull << 30);  // sparse, and no line end in it
    // A case that leaves out the last field gets true, so only the log file's case has to say
    // false.
    struct Case {
        std::vector<std::string> args;
        std::string reason;
        bool atTheFlagCheck = true;  // else once the run is set up, when the log file opens
    };
    // The log file's case is the odd one out: a FIFO is a valid log file as long as something
    // reads from it, so it cannot be refused by its kind alone. For the others the reason follows
    // from what the flag takes: the same FIFO is "not a regular file" for mbtiles: and "not a
    // folder" for dir:.
    const Case cases[] = {
        {{"--geocoding-token-file", pipe}, "--geocoding-token-file names " + pipe + ", which is not a regular file"},
        {{"--geocoding-token-file", "/dev/zero"},
         "--geocoding-token-file names /dev/zero, which is not a regular file"},
        {{"--geocoding-token-file", endless},
         "--geocoding-token-file names " + endless + ", whose first line is longer than a token (64 KB)"},
        {{"--log-file", pipe},
         "--log-file " + pipe + " cannot be opened for writing (it is a FIFO that nothing reads from)",
         false},
        {{"--camera", pipe}, "--camera names " + pipe + ", which is not a regular file"},
        {{"--camera", "/dev/zero"}, "--camera names /dev/zero, which is no camera device"},
        {{"--camera", folder}, "--camera names " + folder + ", which is a folder"},
        {{"--front-camera", pipe}, "--front-camera names " + pipe + ", which is not a regular file"},
        {{"--tiles", "mbtiles:" + pipe}, "--tiles mbtiles:FILE names " + pipe + ", which is not a regular file"},
        {{"--tiles", "mbtiles:/dev/zero"}, "--tiles mbtiles:FILE names /dev/zero, which is not a regular file"},
        {{"--tiles", "dir:" + pipe}, "--tiles dir:DIR names " + pipe + ", which is not a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir", dir.file("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        const std::string shown = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.output;
        EXPECT_NE(r.output.find("ormaline: " + c.reason), std::string::npos) << shown << "\n" << r.output;
        // By the time the log file opens the host has already printed other lines, so the reason
        // only has to be the last one. Every other case must be refused while the output is still
        // empty.
        if (c.atTheFlagCheck)
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << shown << ": one line\n" << r.output;
        else
            EXPECT_TRUE(r.output.ends_with("ormaline: " + c.reason + "\n")) << shown << ": the last line\n" << r.output;
    }
}

// A FIFO that something reads from is a log file like any other: the reader gets the lines.
TEST_F(CommandLine, ALogFifoWithAReaderGetsTheLog) {
    const std::string pipe = dir.file("log-pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the host starts, so that the host finds a reader. O_NONBLOCK makes the open
    // return at once, where a plain one would wait for a writer that has not been started yet.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Written by the thread and read only after the join, so it needs no lock.
    std::string text;
    // Atomic because one thread sets it while the other polls it.
    std::atomic<bool> done{false};
    // Reads while the host runs and not afterwards: a pipe holds a limited amount, and a writer
    // facing a full one could stall, with run() below waiting for it.
    std::thread drain([&] {
        char buffer[4096];
        for (;;) {
            // Gives 0 while no writer has the pipe open and -1 while a writer has it open but
            // nothing is waiting. Neither means the end here, so the loop leaves only when a read
            // brings nothing and the host is done. What is still in the pipe at that moment is
            // read first.
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got > 0) text.append(buffer, static_cast<size_t>(got));
            else if (done) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const Outcome r =
        run({"--headless", "--frames", "2", "--screen", "90x160", "--log-file", pipe, "--data-dir", dir.file("data")});
    // Set only after run() has returned, when the host has written its last line.
    done = true;
    // Comes before the ASSERT below, which returns from the test when it fails. Destroying a
    // thread that was not joined would end the whole test program.
    drain.join();
    ::close(reader);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(text.find("Data folder: \"" + dir.file("data") + "\""), std::string::npos) << text;
}

TEST_F(CommandLine, TheEnvironmentFillsInAndAFlagWins) {
    const std::string shot = dir.file("shot.png");
    // Neither the screen size nor the screenshot is given as a flag, so both have to come from the
    // environment.
    Outcome fromEnv =
        host_test::run({"--headless", "--camera", "test", "--data-dir", dir.file("data")},
                       {{"ORMALINE_SCREEN", "48x64"}, {"ORMALINE_SCREENSHOT", shot}}, dir.file("out1.txt"));
    ASSERT_EQ(fromEnv.exitCode, 0) << fromEnv.output;
    ASSERT_NE(engine::loadImageFile(shot), nullptr);
    // A picture 48 wide can only come from ORMALINE_SCREEN.
    EXPECT_EQ(engine::loadImageFile(shot)->width(), 48);

    // The variable holds a value that would be refused on its own. The run still succeeds, so a
    // variable is not even checked when its flag is given.
    Outcome flagWins =
        host_test::run({"--headless", "--camera", "test", "--screen", "32x40", "--data-dir", dir.file("data")},
                       {{"ORMALINE_SCREEN", "nonsense"}, {"ORMALINE_SCREENSHOT", shot}}, dir.file("out2.txt"));
    ASSERT_EQ(flagWins.exitCode, 0) << flagWins.output;
    // The same file as before, so 32 also shows that this run wrote it again and did not leave the
    // earlier picture, 48 wide.
    EXPECT_EQ(engine::loadImageFile(shot)->width(), 32);

    // A repeatable flag's variable holds its values comma-separated: three turns end in landscape.
    Outcome repeated = host_test::run(
        {"--headless", "--camera", "test", "--screen", "48x64", "--frames", "3", "--data-dir", dir.file("data")},
        {{"ORMALINE_ROTATE_AT_FRAME", "1,2,3"}, {"ORMALINE_SCREENSHOT", shot}}, dir.file("out4.txt"));
    ASSERT_EQ(repeated.exitCode, 0) << repeated.output;
    // Each turn swaps the sides: 48 x 64 becomes 64 x 48, then 48 x 64, then 64 x 48. With only
    // two of the three values read the width would be 48 again.
    EXPECT_EQ(engine::loadImageFile(shot)->width(), 64);

    // The reason reads as it does for the flag, with the variable's name added at the end so that
    // a user knows where the value came from.
    Outcome badEnv = host_test::run({"--headless"}, {{"ORMALINE_FRAMES", "lots"}}, dir.file("out3.txt"));
    EXPECT_EQ(badEnv.exitCode, 2);
    EXPECT_NE(badEnv.output.find("--frames wants a whole number from 1 up, not 'lots' (from ORMALINE_FRAMES)"),
              std::string::npos)
        << badEnv.output;

    // The --headless flag is left out here, since it would win over the variable being tested.
    Outcome badSwitch = host_test::run({"--frames", "1"}, {{"ORMALINE_HEADLESS", "maybe"}}, dir.file("out5.txt"));
    EXPECT_EQ(badSwitch.exitCode, 2);
    EXPECT_NE(
        badSwitch.output.find("ORMALINE_HEADLESS is a switch: 1 or 0 (or true/false, yes/no, on/off), not 'maybe'"),
        std::string::npos)
        << badSwitch.output;
}

TEST_F(CommandLine, TheTokenComesFromOnePlaceAndIsNeverShown) {
    // Only the first line is the token. The second shows that a longer file is accepted and its
    // rest ignored.
    dir.write("token", "pk.very-secret-token\nsecond line\n");
    // The file exists and can be read but its first line is empty, which must be refused and not
    // taken as a run without a token.
    dir.write("blank", "\n");
    const Outcome ok = run({"--headless", "--frames", "3", "--data-dir", dir.file("data"), "--geocoding-token-file",
                            dir.file("token"), "--log-file", dir.file("log.txt")});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    // Looks for a piece from the middle of the token, so a shortened or partly masked copy would
    // be found too.
    EXPECT_EQ(ok.output.find("very-secret"), std::string::npos);
    std::ifstream logFile(dir.file("log.txt"));
    const std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // Without this the next check would also pass on a log that is empty or was never written.
    EXPECT_FALSE(logged.empty());
    EXPECT_EQ(logged.find("very-secret"), std::string::npos);

    // Both sources are valid, and the host must refuse instead of quietly choosing one.
    const Outcome both =
        run({"--headless", "--geocoding-token", "pk.other-secret", "--geocoding-token-file", dir.file("token")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.output.find("--geocoding-token and --geocoding-token-file both give the token; give one"),
              std::string::npos)
        << both.output;
    // Both tokens contain "secret", so one search covers the flag's and the file's.
    EXPECT_EQ(both.output.find("secret"), std::string::npos);

    const Outcome blank = run({"--headless", "--geocoding-token-file", dir.file("blank")});
    EXPECT_EQ(blank.exitCode, 2);
    EXPECT_NE(blank.output.find("whose first line holds no token"), std::string::npos) << blank.output;
}

// The token travels in the endpoint's query: an http address is taken only where it cannot leave
// this machine (a test's server on loopback); anywhere else the run is refused, as any bad value.
TEST_F(CommandLine, AGeocodingEndpointOverHttpIsRefusedUnlessItIsOnThisMachine) {
    // Accepted cases must run to the end, while refused ones are compared with the complete
    // message. The third field is needed only where the message shows the address differently from
    // how it was given.
    struct Case {
        const char* endpoint;
        bool accepted;
        const char* shown = nullptr;  // the address as the reason gives it, when not the endpoint
    };
    const Case cases[] = {
        {"https://geo.example.test/places/", true},
        {"HTTPS://geo.example.test/places/", true},
        {"http://127.0.0.1:8080/places/", true},
        {"http://127.3.2.1/places/", true},
        {"http://localhost:9/places/", true},
        {"http://LocalHost/places/", true},
        {"http://[::1]:8080/places/", true},
        {"http://[::ffff:127.0.0.1]/places/", true},
        {"http://geo.example.test/places/", false},
        {"http://geo.example.test:443/places/", false},
        {"http://10.0.0.1/places/", false},
        {"http://128.0.0.1/places/", false},
        {"http://127.0.0.1.example.test/places/", false},
        {"http://localhost.example.test/places/", false},
        // A user name or password in the address is never repeated.
        {"http://127.0.0.1@geo.example.test/places/", false, "http://geo.example.test/places/"},
        {"http://[::2]/places/", false},
        {"http://[fe80::1]/places/", false},
    };
    for (const Case& c : cases) {
        // A key is added to each address. The expected message leaves it out, so the exact
        // comparison below also proves that the query is never printed.
        const Outcome r = run({"--headless", "--frames", "1", "--data-dir", dir.file("data"), "--geocoding-endpoint",
                               std::string(c.endpoint) + "?key=sk.secret"});
        if (c.accepted) {
            // Shows only that the address was taken and one frame ran. The reply of a geocoder
            // plays no part in this test.
            EXPECT_EQ(r.exitCode, 0) << c.endpoint << "\n" << r.output;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << c.endpoint << "\n" << r.output;
        const std::string reason =
            std::string("ormaline: --geocoding-endpoint would send the access token unencrypted to '") +
            (c.shown ? c.shown : c.endpoint) +
            "': use https (http only on this machine: 127.0.0.0/8, ::1 or localhost)\n";
        // Compares the whole output, so a further line, or the key in any form, fails the case.
        EXPECT_EQ(r.output, reason) << "one line, and nothing ran";
    }
    // The accepted cases have created this folder. It has to go before the last check, which takes
    // its absence as the sign that nothing ran.
    std::filesystem::remove_all(dir.file("data"));
    const Outcome fromEnv =
        host_test::run({"--headless", "--camera", "test", "--data-dir", dir.file("data")},
                       {{"ORMALINE_GEOCODING_ENDPOINT", "http://geo.example.test/places/"}}, dir.file("env.txt"));
    // The rule holds for the environment too, and the reason then ends with the variable's name.
    EXPECT_EQ(fromEnv.exitCode, 2);
    EXPECT_NE(fromEnv.output.find("unencrypted to 'http://geo.example.test/places/': use https (http only on this "
                                  "machine: 127.0.0.0/8, ::1 or localhost) (from ORMALINE_GEOCODING_ENDPOINT)"),
              std::string::npos)
        << fromEnv.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << "refused before anything ran";
}

TEST_F(CommandLine, TheHostBindsEveryServiceBeforeTheFirstFrame) {
    // Loads the same scene as the camera test above, with the position fixed at latitude 52.1 and
    // longitude 4.3, so no receiver or location service is needed.
    const Outcome r = run({"--headless", "--scene", "2", "--frames", "5", "--screen", "90x160", "--location",
                           "fixed:52.1,4.3", "--data-dir", dir.file("data")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Relies on the wording of the message for a service that is used while unbound. If that
    // wording changes, this check has to change with it, or it will pass whatever happens.
    EXPECT_EQ(r.output.find("nothing is bound"), std::string::npos) << r.output;
}
