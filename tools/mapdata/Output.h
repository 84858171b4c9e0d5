#pragma once
// A data file written beside its final name and moved there only once complete, so an
// interrupted build never leaves a half file that a later build would take as done.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace mapdata {

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    in.seekg(0, std::ios::end);
    std::string data(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (!in) throw std::runtime_error("cannot read " + path);
    return data;
}

class Output {
public:
    explicit Output(std::string path) : _path(std::move(path)), _partial(_path + ".partial") {
        _out.open(_partial, std::ios::binary | std::ios::trunc);
        if (!_out) throw std::runtime_error("cannot write " + _partial);
    }
    void write(const void* data, size_t bytes) {
        _out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
        _size += bytes;
    }
    // Pads to the next multiple of 8; returns the offset reached.
    uint64_t align() {
        static const char zeros[8] = {};
        if (_size % 8) write(zeros, 8 - _size % 8);
        return _size;
    }
    void rewrite(uint64_t at, const void* data, size_t bytes) {
        _out.seekp(static_cast<std::streamoff>(at));
        _out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
        _out.seekp(0, std::ios::end);
    }
    uint64_t size() const { return _size; }
    void commit() {
        _out.close();
        if (!_out || std::rename(_partial.c_str(), _path.c_str()) != 0)
            throw std::runtime_error("cannot write " + _path);
    }

private:
    std::string _path, _partial;
    std::ofstream _out;
    uint64_t _size = 0;
};

}  // namespace mapdata
