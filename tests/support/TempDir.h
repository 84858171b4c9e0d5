/*
 * Ties a folder's life to an object: the constructor makes it and the destructor deletes it with
 * its contents.
 */
#pragma once
// A fresh folder under /tmp for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir() {
        // Two random draws keep tests running side by side apart.
        std::random_device rd;
        _path =
            std::filesystem::temp_directory_path() / ("ormaline-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        // With an error code, a failed removal doesn't throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    // A copy would delete the folder under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return _path.string(); }
    std::string file(const std::string& name) const { return (_path / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        auto full = _path / name;
        // Lets name contain subfolders, as in "a/b.txt".
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }

private:
    std::filesystem::path _path;
};

}  // namespace testing_support
