/*
 * Serves map tiles from an MBTiles file, which is an SQLite database. The constructor opens it,
 * checks that it holds tiles in a drawable format and settles the zoom range and credit; on
 * failure _db is null and every request is answered with no image. Otherwise requestTile() has the
 * worker query and decode the tile, and the answer is posted to the main thread.
 */
#include "services/map/linux/MbTilesSource.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/map/linux/TileImages.h"

namespace services {
namespace {

// The file's credit as plain text on one line: tile tools often write it as a bit of HTML (a link
// to the data's licence), which the map has no way to show.
std::string plainCredit(const std::string& html) {
    std::string out;
    bool inTag = false;
    for (char c : html) {
        // Everything from a '<' to the next '>' is dropped, so a '<' that is never closed takes
        // the rest of the text with it.
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    // The entities a credit uses; others are left as they are.
    const std::pair<const char*, const char*> entities[] = {{"&copy;", "\u00a9"}, {"&#169;", "\u00a9"}, {"&lt;", "<"},
                                                            {"&gt;", ">"},        {"&quot;", "\""},     {"&amp;", "&"}};
    // The ampersand comes last in the table, so "&amp;lt;" ends as "&lt;" and is not decoded
    // twice. Each search resumes after the replacement, so a new '&' is not scanned again.
    for (const auto& [from, to] : entities)
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + std::strlen(to)))
            out.replace(at, std::strlen(from), to);
    const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, last - first + 1);
    return out.size() > 200 ? out.substr(0, 200) : out;
}

// A missing table, a missing row and a NULL value all give an empty string, which callers take as
// not stated.
std::string metadata(sqlite3* db, const char* name) {
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        // The text belongs to the statement, so it is copied into value before sqlite3_finalize()
        // frees it.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            if (const unsigned char* text = sqlite3_column_text(stmt, 0)) value = reinterpret_cast<const char*>(text);
    }
    // Reached on failure too: stmt is then null, which sqlite3_finalize() accepts.
    sqlite3_finalize(stmt);
    return value;
}

bool zoomRangeOfTiles(sqlite3* db, int& minZoom, int& maxZoom) {
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    // MIN and MAX over an empty table still return one row, holding NULL, so the column type is
    // what tells an empty table from zoom 0.
    if (sqlite3_prepare_v2(db, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
        minZoom = sqlite3_column_int(stmt, 0);
        maxZoom = sqlite3_column_int(stmt, 1);
        found = true;
    }
    sqlite3_finalize(stmt);
    return found;
}

int zoomFrom(const std::string& text, int fallback) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        // std::stoi stops at the first character that is no digit, so "12.5" would read as 12;
        // comparing the length used sends it to the fallback. Empty text throws and ends there as
        // well.
        return used == text.size() && value >= 0 && value <= mercator::MAX_ZOOM ? value : fallback;
    } catch (...) {
        return fallback;
    }
}

}  // namespace

MbTilesSource::MbTilesSource(const std::string& path) {
    // The connection is opened here but used on the worker, and the full mutex mode lets SQLite
    // serialise its use across threads.
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        engine::Log::error("Cannot open the map tiles " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                           ": " + (_db ? sqlite3_errmsg(_db) : "out of memory"));
        // A failed open usually still leaves a handle, which must be closed; it is null only when
        // SQLite could not allocate one.
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    int fromTilesMin = 0, fromTilesMax = 0;
    if (!zoomRangeOfTiles(_db, fromTilesMin, fromTilesMax)) {
        engine::Log::error("The map tiles " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                           " hold no tiles table with tiles in it");
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    const std::string format = metadata(_db, "format");
    // A file that states no format is let through, and its tiles are left to the decoder.
    if (!format.empty() && format != "png" && format != "jpg" && format != "jpeg") {
        engine::Log::error("The map tiles " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                           " are of format " + engine::quoteForLog(format) + "; only png and jpg can be drawn");
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    _attribution = plainCredit(metadata(_db, "attribution"));
    // The stated zooms win over those found in the table, which serve when the metadata is absent
    // or out of range.
    _minZoom = zoomFrom(metadata(_db, "minzoom"), fromTilesMin);
    _maxZoom = zoomFrom(metadata(_db, "maxzoom"), fromTilesMax);
    // Mixing the two sources can cross the limits: a stated minimum of 5 with tiles only up to 3
    // would leave an empty range.
    if (_maxZoom < _minZoom) _maxZoom = _minZoom;
    _worker = std::make_unique<TileWorker>();
}

MbTilesSource::~MbTilesSource() {
    _worker.reset();  // no query may run once the database is closed
    sqlite3_close(_db);
}

void MbTilesSource::requestTile(const TileId& tile, TileAnswer answered) {
    // _db is tested first because the worker is created only after the file has passed all checks.
    if (!_db || tile.zoom < _minZoom || tile.zoom > _maxZoom) {
        engine::MainThread::post([answered = std::move(answered)] { answered(nullptr); });
        return;
    }
    // The task holds the bare handle, which stays valid because the destructor ends the worker
    // before closing the database.
    sqlite3* db = _db;
    _worker->run([db, tile, answered = std::move(answered)]() mutable {
        std::vector<uint8_t> bytes;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(
                db, "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3", -1,
                &stmt, nullptr) == SQLITE_OK) {
            // MBTiles count rows from the south (TMS), map tiles from the north.
            const long long tmsRow = mercator::tilesAcross(tile.zoom) - 1 - tile.y;
            sqlite3_bind_int(stmt, 1, tile.zoom);
            sqlite3_bind_int(stmt, 2, tile.x);
            sqlite3_bind_int64(stmt, 3, tmsRow);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 0));
                // The blob is valid only until the statement is finalised, so its bytes are copied
                // out here.
                bytes.assign(data, data + sqlite3_column_bytes(stmt, 0));
            }
        }
        sqlite3_finalize(stmt);
        // A failed query, a missing row and an empty blob all leave bytes empty and so give the
        // map no image.
        std::shared_ptr<engine::Texture> image = bytes.empty() ? nullptr : decodeTileImage(bytes);
        engine::MainThread::post([answered = std::move(answered), image = std::move(image)] { answered(image); });
    });
}

}  // namespace services
