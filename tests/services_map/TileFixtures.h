/*
 * Builds tile images and MBTiles databases in code, so the tests need no sample files. A solid
 * texture is the starting point; it can be used directly by a fake source or encoded as PNG bytes,
 * which then go into a tile folder, a scripted server answer or a database row. Rows are given in
 * the order MBTiles stores them, so tests exercise the conversion from north-counted tiles.
 */
#pragma once
// Tile images and tile stores made by the tests.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"

namespace testing_support {

// A tile of one colour, with its south-west pixel marked so row order can be checked.
inline std::shared_ptr<engine::Texture> solidTile(engine::Color32 color, int size = 256) {
    // The mark at (0, 0) replaces one pixel of the fill, so colour checks should sample elsewhere.
    auto t = std::make_shared<engine::Texture>(size, size);
    t->fill(color);
    t->setPixel32(0, 0, {1, 2, 3, 255});
    return t;
}

inline std::vector<uint8_t> pngOf(engine::Color32 color, int size = 256) {
    return engine::encodePng(*solidTile(color, size));
}

// tmsRow counts from the south: 2^zoom - 1 - y, so y 2 at zoom 2 is row 1.
struct MbTilesEntry {
    int zoom, column, tmsRow;
    std::vector<uint8_t> data;
};

// An MBTiles file: metadata rows (name, value) and tiles addressed as MBTiles stores them.
inline bool writeMbTiles(const std::string& path, const std::vector<std::pair<std::string, std::string>>& metadata,
                         const std::vector<MbTilesEntry>& tiles) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    // Plain CREATE statements fail on existing tables, so the path must name a new file.
    bool ok =
        sqlite3_exec(db,
                     "CREATE TABLE metadata (name TEXT, value TEXT);"
                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* meta = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &meta, nullptr);
    for (const auto& [name, value] : metadata) {
        sqlite3_bind_text(meta, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(meta, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        // After one failure `ok` stays false and later inserts are skipped.
        ok = ok && sqlite3_step(meta) == SQLITE_DONE;
        // A statement must be reset before new values can be bound.
        sqlite3_reset(meta);
    }
    sqlite3_finalize(meta);
    sqlite3_stmt* tile = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &tile, nullptr);
    for (const MbTilesEntry& t : tiles) {
        sqlite3_bind_int(tile, 1, t.zoom);
        sqlite3_bind_int(tile, 2, t.column);
        sqlite3_bind_int(tile, 3, t.tmsRow);
        sqlite3_bind_blob(tile, 4, t.data.data(), static_cast<int>(t.data.size()), SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(tile) == SQLITE_DONE;
        sqlite3_reset(tile);
    }
    // Statements are finalized first, since sqlite3_close refuses a connection that still has
    // some.
    sqlite3_finalize(tile);
    sqlite3_close(db);
    return ok;
}

}  // namespace testing_support
