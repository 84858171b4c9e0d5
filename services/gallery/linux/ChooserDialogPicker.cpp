/*
 * Runs an installed dialog program as a child process and takes the path it prints on standard
 * output as the picked file. find locates the program, arguments and fileFilter build its command
 * line, and pick starts a thread that waits in runAndRead and posts the answer to the main thread.
 * That thread works on its own copies and the shared _open flag, so it can outlive the picker.
 */
#include "services/gallery/linux/ChooserDialogPicker.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

// Passed on at the spawn, so the dialog runs in the app's own environment.
extern char** environ;

namespace services {
namespace {

// Runs argv (no shell: the title and filter are arguments, never command text) and returns what
// it printed, or nothing when it did not exit with 0 (the user cancelled).
std::optional<std::string> runAndRead(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the write end becomes standard output before both pipe descriptors are closed;
    // the duplicate stays open.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The program is not looked up in PATH here, so argv[0] must be a path, as find returns.
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // End of file comes only when no write end is left open, which is why the parent closes its
    // own before this loop.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // Collects the child's status, so that no zombie process is left; a wait broken off by a
    // signal is tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

static const char* programName(ChooserDialog dialog) { return dialog == ChooserDialog::Kdialog ? "kdialog" : "zenity"; }

ChooserDialogPicker::~ChooserDialogPicker() {
    // The dialog belongs to the user; the app does not wait for it on exit.
    if (_thread.joinable()) _thread.detach();
}

// Tries the PATH entries in order and takes the first executable. From "/usr/bin::/bin" come
// "/usr/bin", an empty entry, which is skipped, and "/bin".
std::string ChooserDialogPicker::find(ChooserDialog dialog) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + programName(dialog);
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// For "image/png" zenity gets "PNG images | *.png *.PNG" and kdialog "*.png *.PNG|PNG images". A
// type other than PNG or JPEG gets the patterns of both.
std::string ChooserDialogPicker::fileFilter(ChooserDialog dialog, const std::string& mimeType) {
    struct Kind {
        const char* name;
        const char* patterns;
    };
    const Kind kind = mimeType == "image/png"    ? Kind{"PNG images", "*.png *.PNG"}
                      : mimeType == "image/jpeg" ? Kind{"JPEG images", "*.jpg *.jpeg *.JPG *.JPEG"}
                                                 : Kind{"Images", "*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"};
    // zenity: "NAME | PATTERNS"; kdialog: "PATTERNS|NAME".
    if (dialog == ChooserDialog::Kdialog) return std::string(kind.patterns) + "|" + kind.name;
    return std::string(kind.name) + " | " + kind.patterns;
}

std::vector<std::string> ChooserDialogPicker::arguments(ChooserDialog dialog, const std::string& title,
                                                        const std::string& mimeType) {
    if (dialog == ChooserDialog::Kdialog)
        return {"--title", title, "--getopenfilename", ".", fileFilter(dialog, mimeType)};
    return {"--file-selection", "--title=" + title, "--file-filter=" + fileFilter(dialog, mimeType)};
}

void ChooserDialogPicker::pick(const std::string& title, const std::string& mimeType, Answer answer) {
    if (_open->exchange(true)) {
        engine::Log::info("Gallery: a file chooser is already open");
        return;
    }
    if (_thread.joinable()) _thread.join();  // the previous dialog has ended
    std::vector<std::string> argv = {_program};
    for (std::string& argument : arguments(_dialog, title, mimeType)) argv.push_back(std::move(argument));
    // Assigning over a joinable thread would terminate the program, hence the join above. open is
    // a copy of the shared pointer, which keeps the flag alive after the picker is destroyed.
    _thread = std::thread([argv = std::move(argv), answer = std::move(answer), open = _open] {
        auto chosen = runAndRead(argv);
        // Cleared on a cancel or failure too, or no later pick would open a dialog.
        open->store(false);
        if (!chosen || chosen->empty()) {
            engine::Log::info("Gallery: no picture chosen");
            return;
        }
        engine::MainThread::post([answer, path = *chosen] { answer(path); });
    });
}

}  // namespace services
