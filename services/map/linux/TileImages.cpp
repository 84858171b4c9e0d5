#include "services/map/linux/TileImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/render/ImageCodec.h"

namespace services {

bool readTileFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO nobody writes to returns at once instead of waiting
    // for a writer; fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No file (or no folder on the way) is a tile that was never downloaded: nothing to say.
        why = errno == ENOENT || errno == ENOTDIR ? std::string() : std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    } else if (static_cast<uint64_t>(info.st_size) > MAX_TILE_FILE_BYTES) {
        why = "the file is " + std::to_string(info.st_size) + " bytes, more than a tile can be";
    } else {
        // One byte more than allowed is asked for, so a file that grew since fstat is noticed.
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t filled = 0;
        ok = true;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                why = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0) break;
            filled += static_cast<size_t>(got);
            if (filled > MAX_TILE_FILE_BYTES) {
                why = "the file grew past the size a tile can be";
                ok = false;
                break;
            }
            if (filled == bytes.size()) bytes.resize(std::min(bytes.size() * 2, MAX_TILE_FILE_BYTES + 1));
        }
        bytes.resize(ok ? filled : 0);
    }
    ::close(fd);
    return ok;
}

std::shared_ptr<engine::Texture> decodeTileImage(const std::vector<uint8_t>& bytes) {
    engine::DecodeOptions options;
    options.pixelBudget = size_t{2048} * 2048;  // tiles are 256 or 512 pixels across; more is not a tile
    auto image = engine::decodeImage(bytes, options);
    if (image) image->name = "map tile";
    return image;
}

}  // namespace services
