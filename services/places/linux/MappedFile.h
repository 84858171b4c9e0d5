#pragma once
// A read-only file mapped into memory: the pages are read from disk when first touched and can
// be dropped again by the kernel, so a large data file costs only the parts in use.
#include <cstddef>
#include <cstdint>
#include <string>

namespace services {

class MappedFile {
public:
    // Empty (and why) when the file cannot be opened or mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return _data; }
    size_t size() const { return _size; }
    bool isOpen() const { return _data != nullptr; }
    const std::string& why() const { return _why; }

private:
    const uint8_t* _data = nullptr;
    size_t _size = 0;
    std::string _why;
};

}  // namespace services
