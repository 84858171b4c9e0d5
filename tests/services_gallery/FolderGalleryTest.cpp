// The folder gallery: saving images and videos, permission, loading pictures, and picking.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/render/ImageCodec.h"
#include "services/Services.h"
#include "services/device/fake/FakePermissions.h"
#include "services/gallery/linux/ChooserDialogPicker.h"
#include "services/gallery/linux/DroppedFilePicker.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/ScriptedPicker.h"
#include "support/WaitFor.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;

namespace {

// Drives the folder gallery against temporary folders: saves pass the name and permission checks,
// become files in an album and are reported to a listener, while loads return a texture or a
// placeholder. Storage permission comes from a fake bound in the service registry, which a test
// can switch off after the gallery is built. Picks go from the gallery to the picker it was given,
// and a path comes back through a callback. The scripted and dialog pickers need frames to run
// before they answer, whereas a dropped file answers within the call that offers it.
std::vector<std::filesystem::path> filesIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With an error code, a folder that does not exist gives an empty range instead of an
    // exception, so callers can ask about albums that were never made. The order of the entries is
    // unspecified.
    for (auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path());
    return files;
}

// Binds a new fake in place of the last one, so a refusal set by one test does not carry into the
// next. The returned pointer is the bound object itself, and changing it changes what the gallery
// sees.
std::shared_ptr<FakePermissions> permissions() {
    auto p = std::make_shared<FakePermissions>();
    Services::bind<Permissions>(p);
    return p;
}

}  // namespace

TEST(FolderGallery, SavesAnImageAsJpegIntoTheAlbum) {
    permissions();
    testing_support::TempDir root;
    FolderGallery gallery(root.path(), std::make_shared<ScriptedPicker>());
    engine::Texture image(40, 30, engine::TextureFormat::RGB24);
    // Rows 0 to 14 are blue and rows 15 to 29 yellow, so an image written upside down would swap
    // the colours checked below.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel32(x, y, y < 15 ? engine::Color32{20, 40, 220, 255} : engine::Color32{230, 200, 30, 255});
    EXPECT_EQ(gallery.saveImageToGallery(image, "Ormaline", "OrmalinePhoto_{0}.jpg"), GalleryPermission::Granted);
    EXPECT_EQ(gallery.saveImageToGallery(image, "Ormaline", "OrmalinePhoto_{0}.jpg"), GalleryPermission::Granted);
    auto files = filesIn(root.file("Ormaline"));
    ASSERT_EQ(files.size(), 2u) << "saving twice writes two files";
    std::vector<uint8_t> bytes;
    // Both saves hold the same picture, so it does not matter which file the folder listing gives
    // first.
    ASSERT_TRUE(engine::readFileBytes(files[0].string(), bytes));
    EXPECT_EQ(engine::detectImageFormat(bytes), engine::ImageFormat::Jpeg);
    auto back = engine::decodeImage(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 40);
    EXPECT_EQ(back->height(), 30);
    // JPEG is lossy, so colours are compared within 12 steps. Rows 5 and 25 are both ten rows from
    // the start of the yellow half at row 15, away from the edge where compression mixes the two.
    EXPECT_NEAR(back->getPixel32(20, 5).b, 220, 12) << "bottom rows stay at the bottom";
    EXPECT_NEAR(back->getPixel32(20, 25).r, 230, 12);
}

TEST(FolderGallery, SavesVideoBytesAsTheyAre) {
    permissions();
    testing_support::TempDir root;
    FolderGallery gallery(root.path(), std::make_shared<ScriptedPicker>());
    // The zero bytes and the 0xff would show up a save that treated the data as text or stopped at
    // the first zero.
    const std::vector<uint8_t> video = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 0xff, 0x00};
    EXPECT_EQ(gallery.saveVideoToGallery(video, "Ormaline", "OrmalineVideo_{0}.mp4"), GalleryPermission::Granted);
    auto files = filesIn(root.file("Ormaline"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".mp4");
    std::vector<uint8_t> written;
    ASSERT_TRUE(engine::readFileBytes(files[0].string(), written));
    EXPECT_EQ(written, video);
}

TEST(FolderGallery, NothingIsSavedWithoutStoragePermissionOrWithAnUnsafeName) {
    auto granted = permissions();
    testing_support::TempDir root;
    // The gallery root is one level below the temporary folder, so an album of "../escape" would
    // land at root/escape, where the last check can see it.
    FolderGallery gallery(root.file("gallery"), std::make_shared<ScriptedPicker>());
    engine::Texture image(4, 4);
    auto capture = engine::CaptureLogSink::attach();
    EXPECT_EQ(gallery.saveImageToGallery(image, "../escape", "x_{0}.jpg"), GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveVideoToGallery({1, 2, 3}, "Ormaline", "../../x_{0}.mp4"), GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveVideoToGallery({}, "Ormaline", "x_{0}.mp4"), GalleryPermission::Denied);
    // Until here the permission is granted, so the three refusals above come from the album name,
    // the file name and the empty video. The two that follow come from the permission alone.
    granted->set(FolderGallery::STORAGE_PERMISSION, false);
    EXPECT_EQ(gallery.saveImageToGallery(image, "Ormaline", "x_{0}.jpg"), GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveVideoToGallery({1, 2, 3}, "Ormaline", "x_{0}.mp4"), GalleryPermission::Denied);
    EXPECT_TRUE(capture->contains("storage permission refused"));
    // Three refusals for bad input and two for the permission make five messages.
    EXPECT_EQ(capture->count("Gallery:"), 5u) << "each refusal says why";
    EXPECT_TRUE(filesIn(root.path()).empty() || filesIn(root.file("gallery/Ormaline")).empty());
    EXPECT_FALSE(std::filesystem::exists(root.file("escape")));
}

TEST(FolderGallery, ItsListenerHearsOfEachWrittenFileWithItsBytesAndOfNoRefusedSave) {
    auto granted = permissions();
    testing_support::TempDir root;
    FolderGallery gallery(root.path(), std::make_shared<ScriptedPicker>());
    struct Heard {
        std::string path, what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Heard> heard;
    gallery.onSaved([&](const std::string& path, const std::vector<uint8_t>& bytes, const char* what) {
        // The path and bytes arrive as references, so they are copied for use after the call.
        // Keeping the kind as a string makes the later comparisons compare text, not pointers.
        heard.push_back({path, what, bytes});
    });
    engine::Texture image(8, 6, engine::TextureFormat::RGB24);
    const std::vector<uint8_t> video = {0, 0, 0, 0x18, 'f', 't', 'y', 'p'};
    ASSERT_EQ(gallery.saveImageToGallery(image, "Ormaline", "OrmalinePhoto_{0}.jpg"), GalleryPermission::Granted);
    ASSERT_EQ(gallery.saveVideoToGallery(video, "Ormaline", "OrmalineVideo_{0}.mp4"), GalleryPermission::Granted);
    // The same image and video are saved again with only the permission changed, so nothing else
    // can explain the refusals.
    granted->set(FolderGallery::STORAGE_PERMISSION, false);
    EXPECT_EQ(gallery.saveImageToGallery(image, "Ormaline", "OrmalinePhoto_{0}.jpg"), GalleryPermission::Denied);
    EXPECT_EQ(gallery.saveVideoToGallery(video, "Ormaline", "OrmalineVideo_{0}.mp4"), GalleryPermission::Denied);

    ASSERT_EQ(heard.size(), 2u) << "only the files written are heard of";
    for (const Heard& h : heard) {
        std::vector<uint8_t> onDisk;
        ASSERT_TRUE(engine::readFileBytes(h.path, onDisk)) << h.path;
        // For the image this compares the encoded JPEG, not the pixels: the listener must be given
        // exactly what was written.
        EXPECT_EQ(onDisk, h.bytes) << "the bytes heard are the file's";
        EXPECT_EQ(std::filesystem::path(h.path).parent_path(), std::filesystem::path(root.file("Ormaline")));
    }
    EXPECT_EQ(heard[0].what, "image");
    EXPECT_EQ(engine::detectImageFormat(heard[0].bytes), engine::ImageFormat::Jpeg);
    // A search backwards from position 0 can match only at the start, so a result of 0 means the
    // name has this prefix.
    EXPECT_EQ(std::filesystem::path(heard[0].path).filename().string().rfind("OrmalinePhoto_", 0), 0u);
    EXPECT_EQ(heard[1].what, "video");
    EXPECT_EQ(heard[1].bytes, video);
}

TEST(FolderGallery, APickedFileLargerThanTheGalleryReadsIsRefusedAsTooLarge) {
    // A picker that copies the user's file (the browser's) copies one byte past this size at most.
    testing_support::TempDir root;
    FolderGallery gallery(root.path(), std::make_shared<ScriptedPicker>());
    const size_t largest = FolderGallery::largestPictureFile();
    // 64 shifted left by 20 is 67,108,864 bytes, the least the limit may be.
    EXPECT_GE(largest, size_t{64} << 20) << "a phone's largest photos are read";
    const std::string path = root.file("huge.png");
    {
        // The stream lives in its own block so that it is flushed and closed before the gallery
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        // Positions count from 0, so one byte written at offset N makes a file of N + 1 bytes.
        out.seekp(static_cast<std::streamoff>(largest));
        out.put('\0');  // a sparse file one byte past the size
    }
    auto capture = engine::CaptureLogSink::attach();
    auto texture = gallery.loadImageAtPath(path, {});
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->isPlaceholder());
    // A file of zeros would fail to decode anyway and also give a placeholder; only the message
    // shows that the size was the reason.
    EXPECT_TRUE(capture->contains("too large")) << "the gallery's own words";
}

TEST(FolderGallery, PermissionRequestsAskTheDeviceAndAnswerWhatItAllows) {
    auto device = permissions();
    testing_support::TempDir root;
    FolderGallery gallery(root.path(), std::make_shared<ScriptedPicker>());
    EXPECT_EQ(gallery.requestPermission(true), GalleryPermission::Granted);
    device->set(FolderGallery::STORAGE_PERMISSION, false);
    // No frame runs here, so the result is what the device allows at the time of the call, not the
    // later answer to the request.
    EXPECT_EQ(gallery.requestPermission(true), GalleryPermission::Denied);
    // Two calls leave one entry: while the permission was held, the gallery answered without
    // asking the device.
    EXPECT_EQ(device->requests, std::vector<std::string>{FolderGallery::STORAGE_PERMISSION});
}

TEST(FolderGallery, LoadsAPictureDownscaledToItsMaximumSizeInSrgb_UsesSharedMedia) {
    permissions();
    // Loading takes a full path, so a root that does not exist is no hindrance.
    FolderGallery gallery("/nonexistent", std::make_shared<ScriptedPicker>());
    const std::string path = std::string(ORMALINE_TEST_DATA) + "/coffee.png";
    auto full = gallery.loadImageAtPath(path, {});
    ASSERT_GT(full->width(), 64);
    EXPECT_TRUE(full->srgb);
    EXPECT_FALSE(full->mipmaps());
    // The maximum applies to the longer side and the other follows in proportion.
    auto small = gallery.loadImageAtPath(path, {.maxSize = 64});
    EXPECT_EQ(std::max(small->width(), small->height()), 64);
    // The shorter side is rounded to whole pixels, so the ratio can shift a little: a 3:2 picture
    // at 64 x 43 has 1.488 instead of 1.5.
    EXPECT_NEAR(static_cast<double>(small->width()) / small->height(),
                static_cast<double>(full->width()) / full->height(), 0.05);
    auto linear = gallery.loadImageAtPath(path, {.maxSize = 32, .mipmaps = true, .linearColorSpace = true});
    EXPECT_FALSE(linear->srgb);
    EXPECT_TRUE(linear->mipmaps());
}

TEST(FolderGallery, APictureThatCannotBeReadLoadsAsThePlaceholder_UsesSharedMedia) {
    FolderGallery gallery("/nonexistent", std::make_shared<ScriptedPicker>());
    // One path has no file behind it and the other names a file that is there but cannot be
    // decoded; both must end the same way.
    for (const std::string& path :
         {std::string("/nonexistent/photo.png"), std::string(ORMALINE_TEST_DATA) + "/truncated.jpg"}) {
        auto capture = engine::CaptureLogSink::attach();
        auto texture = gallery.loadImageAtPath(path, {});
        // Failure is never a null texture: callers get a 2 x 2 placeholder they can use like any
        // other picture.
        ASSERT_TRUE(texture) << path;
        EXPECT_EQ(texture->width(), 2) << path;
        EXPECT_EQ(texture->height(), 2) << path;
        EXPECT_TRUE(capture->contains("Gallery: cannot load the image \"" + path + "\""));
        // Each round detaches its own sink, so captures do not pile up and a later round reads
        // only its own messages.
        engine::Log::removeSink(capture);
    }
}

// Opening a FIFO to read waits for a writer: a pick of one would hold the app for good. Only
// regular files are read, whichever way the picture is asked for.
TEST(FolderGallery, APickThatIsNoRegularFileIsRefusedAtOnceAndSaysWhatItIs) {
    testing_support::TempDir dir;
    // The names end in picture extensions, so a refusal based on the extension would not catch
    // them; the kind of file has to be looked at.
    const std::string fifo = dir.file("picture.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("picture.jpg");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero that strcpy writes into the fixed-size
    // array.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding alone creates the socket's entry in the folder; nothing needs to listen or connect.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directories(dir.file("album.png"));
    FolderGallery gallery(dir.path(), std::make_shared<ScriptedPicker>());
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {socketPath, "it is a socket, not a regular file"},
        {dir.file("album.png"), "it is a folder, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
    };
    for (const auto& [path, why] : cases) {
        auto capture = engine::CaptureLogSink::attach();
        auto texture = gallery.loadImageAtPath(path, {});
        EXPECT_TRUE(texture && texture->isPlaceholder()) << path;
        std::shared_ptr<engine::Texture> later;
        // The asynchronous load must make the same check: a read that blocked on a worker would
        // never deliver its texture.
        gallery.loadImageAtPathAsync(path, {}, [&](std::shared_ptr<engine::Texture> t) { later = std::move(t); });
        EXPECT_TRUE(testing_support::runFramesUntil([&] { return later != nullptr; }, 30)) << path;
        EXPECT_TRUE(later && later->isPlaceholder()) << path;
        // The count of two is one message from the direct load and one from the asynchronous load.
        EXPECT_EQ(capture->count(why), 2u) << path;
        engine::Log::removeSink(capture);
    }
    ::close(listening);
}

TEST(ScriptedPicker, AnswersQueuedThenTheStandingPickThenNothing) {
    FolderGallery gallery("/nonexistent", std::make_shared<ScriptedPicker>());
    std::vector<std::string> answers;
    auto pick = [&] {
        gallery.pickImage("Select an image", "image/*", -1, [&](const std::string& p) { answers.push_back(p); });
    };
    // The queue is static and so shared by all scripted pickers. A test has to use up what it
    // queues, or the next test's first pick would take it.
    ScriptedPicker::queueAnswer("/photos/a.jpg");
    ScriptedPicker::queueCancel();
    pick();
    EXPECT_TRUE(answers.empty()) << "the answer comes at a later frame";
    testing_support::runFrame();
    EXPECT_EQ(answers, std::vector<std::string>{"/photos/a.jpg"});
    // This takes the queued cancel, which uses up its place in the queue although no callback
    // follows.
    pick();  // cancelled
    pick();  // nothing queued, no standing answer
    testing_support::runFrames(2);
    EXPECT_EQ(answers.size(), 1u) << "a cancelled pick answers nothing";
    FolderGallery standing("/nonexistent", std::make_shared<ScriptedPicker>("/photos/b.png"));
    // A queued answer goes before the standing one and is used once: three picks give c.jpg, then
    // b.png twice.
    ScriptedPicker::queueAnswer("/photos/c.jpg");
    for (int i = 0; i < 3; ++i)
        standing.pickImage("Select an image", "image/*", -1, [&](const std::string& p) { answers.push_back(p); });
    // One frame delivers all three answers, in the order the picks were made.
    testing_support::runFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{"/photos/a.jpg", "/photos/c.jpg", "/photos/b.png", "/photos/b.png"}));
}

TEST(DroppedFilePicker, TheNextDroppedFileAnswersAWaitingPick) {
    FolderGallery gallery("/nonexistent", std::make_shared<DroppedFilePicker>());
    // A file offered too early is turned down and not kept: the pick below is not answered with
    // early.png.
    EXPECT_FALSE(DroppedFilePicker::offerDroppedFile("/tmp/early.png")) << "no pick is waiting";
    std::vector<std::string> answers;
    gallery.pickImage("Select an image", "image/*", -1, [&](const std::string& p) { answers.push_back(p); });
    // The callback runs inside this call, and it uses up the waiting pick, which is why the next
    // file is turned down.
    EXPECT_TRUE(DroppedFilePicker::offerDroppedFile("/tmp/dropped.png"));
    EXPECT_FALSE(DroppedFilePicker::offerDroppedFile("/tmp/later.png"));
    EXPECT_EQ(answers, std::vector<std::string>{"/tmp/dropped.png"});
}

// Each dialog gets the title as one argument and its own filter notation, and answers (or cancels)
// as the real one does.
TEST(ChooserDialogPicker, RunsTheChooserWithItsArgumentsAsTheyAreAndTakesItsAnswer) {
    // Quotes, a semicolon and a variable: if this title ever passed through a shell, it would run
    // touch and leave a file named "owned" in the home folder.
    const std::string title = "Select an image; touch \"$HOME\"/owned";
    struct Case {
        ChooserDialog dialog;
        const char* name;
        std::vector<std::string> arguments;
    };
    // Both dialogs get the same patterns, but Zenity wants the label before the bar and kdialog
    // wants it after.
    const Case cases[] = {
        {ChooserDialog::Zenity,
         "zenity",
         {"--file-selection", "--title=" + title, "--file-filter=Images | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"}},
        {ChooserDialog::Kdialog,
         "kdialog",
         {"--title", title, "--getopenfilename", ".", "*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG|Images"}},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        // A stand-in for the dialog that records its arguments and answers (or cancels) like it.
        const std::string program = dir.file(c.name);
        // The script writes one line per argument, then exits with 1 if a file named "cancel" lies
        // beside it, or else prints a path.
        dir.write(c.name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + dir.file("args") +
                              "\"; done\n"
                              "if [ -e \"" +
                              dir.file("cancel") + "\" ]; then exit 1; fi\necho /home/user/Pictures/pick.jpg\n");
        // A freshly written file is not executable, and the picker has to be able to start it.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ChooserDialogPicker picker(c.dialog, program);
        std::vector<std::string> answers;
        picker.pick(title, "image/*", [&](const std::string& p) { answers.push_back(p); });
        ASSERT_TRUE(testing_support::runFramesUntil([&] { return !answers.empty(); }, 10)) << c.name;
        // The script's echo ends with a newline, which must be stripped from the path.
        EXPECT_EQ(answers, std::vector<std::string>{"/home/user/Pictures/pick.jpg"}) << c.name;
        std::ifstream args(dir.file("args"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(args, line);) lines.push_back(line);
        // An argument split at its spaces would give extra lines here, and a joined one too few.
        EXPECT_EQ(lines, c.arguments) << c.name << ": the title is one argument, never shell text";
        EXPECT_FALSE(std::filesystem::exists(std::string(getenv("HOME") ? getenv("HOME") : "/nonexistent") + "/owned"));

        // Creating this file switches the same script to its cancel branch for the second pick.
        dir.write("cancel", "");
        picker.pick(title, "image/*", [&](const std::string& p) { answers.push_back(p); });
        // A cancel gives no event to wait for, so the test runs frames for a fixed time and then
        // checks that nothing came.
        testing_support::runFramesFor(0.3);
        EXPECT_EQ(answers.size(), 1u) << c.name << ": cancelling answers nothing";
    }
}
