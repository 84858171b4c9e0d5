/*
 * Lets tests compare photo lists with what another serialiser reads and writes. A MonoPeer finds
 * the tools on PATH and compiles the peer in its constructor; callers must check available()
 * before run(), which starts the compiled program and returns its exit code and printed text. The
 * values themselves travel through files named in the arguments, and parsePeerValues turns such a
 * listing back into records. Floats cross as bit patterns, so no decimal rounding blurs the
 * comparison.
 */
#pragma once
// Runs the C# peer in peer/PhotoPeer.cs under Mono: the platform's own XML object serialiser with
// the same record shape. Used by the peer test and the photo-list benchmark.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "photos/PhotoData.h"

// POSIX leaves it to the program to declare this; runProgram passes it on so that the child gets
// the caller's environment.
extern char** environ;

namespace photos_testing {

// Reads in binary, so carriage returns and line feeds arrive untouched. A file that cannot be
// opened gives an empty string, not an error.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text has left its buffer
    // before a caller starts a program that reads the file.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is unset, and a string must not be built from null; an empty
    // list simply finds nothing.
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

struct ProgramResult {
    // Stays -1 when the program could not be started, and is also -1 when a signal ended it.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs argv[0] with the arguments as given (no shell), its output collected in outputFile.
inline ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& outputFile) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: stdout is opened on the file first, then stderr is made a copy of it. The
    // other way round, stderr would follow the caller's old stdout.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ProgramResult result;
    // posix_spawn does not search PATH, so argv[0] must be a path, such as one from findOnPath.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = readFile(outputFile);
    return result;
}

// An empty _whyNot is what marks the peer as usable: a missing tool or a failed compile fills it,
// and available() only tests it.
class MonoPeer {
public:
    // Compiles the peer into folder.
    explicit MonoPeer(std::string folder) : _folder(std::move(folder)) {
        const auto mcs = findOnPath("mcs");
        const auto mono = findOnPath("mono");
        if (!mcs || !mono) {
            _whyNot =
                "Mono is not installed (no mcs or mono on PATH): install the Debian package mono-devel "
                "(scripts/setup.sh does) to check the saved photo list against the platform's serialiser";
            return;
        }
        _mono = *mono;
        _program = _folder + "/PhotoPeer.exe";
        const ProgramResult built =
            runProgram({*mcs, "-nologo", "-warn:0", "-out:" + _program,
                        std::string(ORMALINE_SOURCE_DIR) + "/tests/photos_library/peer/PhotoPeer.cs"},
                       _folder + "/mcs.log");
        if (built.exitCode != 0) _whyNot = "the peer did not compile:\n" + built.output;
    }

    bool available() const { return _whyNot.empty(); }
    const std::string& whyNot() const { return _whyNot; }

    ProgramResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{_mono, _program};
        argv.insert(argv.end(), args.begin(), args.end());
        // Each run writes over the same log, so runs that share a folder must not overlap.
        return runProgram(argv, _folder + "/mono.log");
    }

private:
    std::string _folder, _mono, _program, _whyNot;
};

// The peer's value listing (see PhotoPeer.cs) as records; a null record stays null.
inline PhotoList parsePeerValues(const std::string& listing) {
    // "~" is a null string. Otherwise the first character is skipped and each pair of hex digits
    // is one byte: in "x4142", the pairs at 1 and 3 give "AB". A lone first character is an empty
    // string, which stays distinct from null.
    auto text = [](const std::string& field) {
        if (field == "~") return photos::NullableString();
        std::string bytes;
        for (size_t i = 1; i + 1 < field.size(); i += 2)
            bytes += static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16));
        return photos::NullableString(bytes);
    };
    // The field holds the float's bits in hex, so 3f800000 reads as 1.0, and negative zero or a
    // NaN keeps its exact pattern. memcpy moves the bits without breaking the aliasing rules.
    auto number = [](const std::string& field) {
        const auto bits = static_cast<uint32_t>(std::stoul(field, nullptr, 16));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    PhotoList list;
    std::stringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line == "null") {
            // Kept as an entry so that the records after it hold their positions when two lists
            // are compared.
            list.push_back(nullptr);
            continue;
        }
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
        if (f.size() != 15) continue;
        auto p = std::make_shared<PhotoData>();
        // Fields are taken by position, so this order must match the order in which the peer
        // writes them. The session number is decimal, unlike the hex floats around it.
        p->uid = text(f[0]);
        p->customDate = text(f[1]);
        p->latitude = number(f[2]);
        p->longitude = number(f[3]);
        p->position = {number(f[4]), number(f[5]), number(f[6])};
        p->rotation = {number(f[7]), number(f[8]), number(f[9]), number(f[10])};
        p->starred = f[11] == "1";
        p->prettyPlace = text(f[12]);
        p->sessionID = std::stoi(f[13]);
        p->scale = number(f[14]);
        list.push_back(p);
    }
    return list;
}

}  // namespace photos_testing
