/*
 * Keeps an in-memory copy of a SQLite table of keyed values and writes back only what changed. The
 * first get, set, delete or save goes through opened(), which opens the database and reads every
 * row into a map; from then on reads are answered from that map alone. Changes alter the map and
 * are noted in the dirty and deleted sets and the wipe flag, which save() replays inside one
 * transaction and clears only after the commit. Without a usable database the map still works, but
 * save() returns false. A path of the caller's own has to be set before that first use.
 */
#include "engine/storage/PreferenceStore.h"

#include <sqlite3.h>

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DataWrites.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
// These numbers are stored in the kind column of every row, so changing one would make existing
// databases read back with the wrong type.
enum Kind { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2 };

struct Store {
    std::string path;
    // Set at the first attempt to open, even one that fails, so a bad path is tried and logged
    // once per run.
    bool opened = false;
    // Null after a failed open or setup: values then live in memory only.
    sqlite3* db = nullptr;
    std::map<std::string, Value> values;
    // Keys to write at the next save. A key is never in both dirty and deleted: put() and
    // deleteKey() each take it out of the other set.
    std::set<std::string> dirty;
    std::set<std::string> deleted;
    // The table is to be emptied before the other pending changes are written.
    bool wipe = false;

    // Closes the database without saving, so changes made after the last save() are lost at exit.
    ~Store() {
        if (db) sqlite3_close(db);
    }
};

Store& store() {
    static Store s;
    return s;
}

bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    Log::error(std::string("Preference store: ") + (message ? message : "error") + " (" + sql + ")");
    sqlite3_free(message);
    return false;
}

// Accepts text only if the whole of it is one number in range for T: "12" gives 12, while "12abc",
// " 12" and the empty string give nullopt, because parsing must succeed and also stop exactly at
// the end.
template <class T> std::optional<T> exactNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A row's value as its kind says, unless what the row holds is text that is no number of that
// kind: then the text itself, so that nothing the store holds is ever read as 0 and written
// back over (a value another program or an older version stored with the wrong kind).
Value rowValue(sqlite3_stmt* stmt) {
    const int kind = sqlite3_column_int(stmt, 1);
    // The type is taken before sqlite3_column_text, which may convert the value in place and leave
    // the type undefined. The byte count is taken after it, so it measures the text form and keeps
    // any zero bytes inside.
    const int type = sqlite3_column_type(stmt, 2);
    const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    const std::string text = raw ? std::string(raw, static_cast<size_t>(sqlite3_column_bytes(stmt, 2))) : std::string();
    const bool textual = type == SQLITE_TEXT || type == SQLITE_BLOB;
    if (kind == KIND_INT) {
        if (!textual) return sqlite3_column_int(stmt, 2);
        if (auto number = exactNumber<int>(text)) return *number;
        return text;
    }
    if (kind == KIND_FLOAT) {
        if (!textual) return static_cast<float>(sqlite3_column_double(stmt, 2));
        if (auto number = exactNumber<float>(text)) return *number;
        return text;
    }
    return text;
}

void readAll(Store& s) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
        Log::error(std::string("Preference store cannot be read: ") + sqlite3_errmsg(s.db));
        return;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // SQLite lets a TEXT PRIMARY KEY be NULL, and a null pointer cannot become a map key.
        if (!key) continue;
        s.values[key] = rowValue(stmt);
    }
    sqlite3_finalize(stmt);
}

Store& opened() {
    Store& s = store();
    if (s.opened) return s;
    // Set before anything can fail; see the field. It also fixes the path, since filePath(path)
    // refuses changes from here on.
    s.opened = true;
    if (s.path.empty()) s.path = DataFolders::join(DataFolders::persistent(), "preferences.sqlite");
    if (sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log::error("Preference store cannot be opened at " + engine::quoteForLog(s.path, engine::LOG_QUOTE_PATH_BYTES) +
                   ": " + (s.db ? sqlite3_errmsg(s.db) : "out of memory") + "; keeping values in memory for this run");
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing null does nothing. The message above is read first because it belongs to that
        // handle.
        sqlite3_close(s.db);
        s.db = nullptr;
        return s;
    }
    // Comes before the first statement, so that a lock held by another connection is waited for,
    // up to two seconds, instead of failing at once.
    sqlite3_busy_timeout(s.db, 2000);
    // In WAL mode, FULL makes each commit flush the log to disk, which save() relies on for
    // durability. The value column has no declared type, so SQLite keeps integers, reals and text
    // as they were bound.
    if (!exec(s.db, "PRAGMA journal_mode=WAL") || !exec(s.db, "PRAGMA synchronous=FULL") ||
        !exec(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)")) {
        Log::error("Preference store at " + engine::quoteForLog(s.path, engine::LOG_QUOTE_PATH_BYTES) +
                   " is unusable; keeping values in memory for this run");
        sqlite3_close(s.db);
        s.db = nullptr;
        return s;
    }
    readAll(s);
    return s;
}

void put(const std::string& key, Value value) {
    Store& s = opened();
    s.values[key] = std::move(value);
    s.dirty.insert(key);
    s.deleted.erase(key);
}

// Returns a value only if it is held as exactly T, with no conversion: after setInt("n", 3),
// getFloat("n", 0.5f) gives 0.5.
template <class T> std::optional<T> read(const std::string& key) {
    Store& s = opened();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

// Fills parameters 2 (kind) and 3 (value) of the upsert; the caller binds the key as 1. A float
// widens to double exactly, so rowValue's cast back returns the same float.
bool bindValue(sqlite3_stmt* stmt, const Value& v) {
    if (auto* i = std::get_if<int>(&v)) {
        sqlite3_bind_int(stmt, 2, KIND_INT);
        return sqlite3_bind_int(stmt, 3, *i) == SQLITE_OK;
    }
    if (auto* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(stmt, 2, KIND_FLOAT);
        return sqlite3_bind_double(stmt, 3, *f) == SQLITE_OK;
    }
    const auto& text = std::get<std::string>(v);
    sqlite3_bind_int(stmt, 2, KIND_STRING);
    return sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Runs inside the transaction that save() opens and leaves commit or rollback to it. The wipe goes
// first so that it cannot remove newer values: deleteAll() followed by setInt("a", 1) must leave a
// single row, "a".
bool writeChanges(Store& s) {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    bool ok = sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                                 &upsert, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) == SQLITE_OK;
    if (ok && s.wipe) ok = exec(s.db, "DELETE FROM prefs");
    for (auto it = s.deleted.begin(); ok && it != s.deleted.end(); ++it) {
        sqlite3_bind_text(remove, 1, it->data(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(remove) == SQLITE_DONE;
        // A stepped statement must be reset before its parameters can be bound again for the next
        // key.
        sqlite3_reset(remove);
    }
    for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
        auto value = s.values.find(*it);
        if (value == s.values.end()) continue;
        sqlite3_bind_text(upsert, 1, it->data(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        ok = bindValue(upsert, value->second) && sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_reset(upsert);
    }
    if (!ok) Log::error(std::string("Preference store write failed: ") + sqlite3_errmsg(s.db));
    // Finalizing null does nothing, so this also holds when a prepare failed. Both statements are
    // gone before save() commits.
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    return ok;
}

}  // namespace

void PreferenceStore::setInt(const std::string& key, int value) { put(key, value); }
int PreferenceStore::getInt(const std::string& key, int fallback) { return read<int>(key).value_or(fallback); }
void PreferenceStore::setFloat(const std::string& key, float value) { put(key, value); }
float PreferenceStore::getFloat(const std::string& key, float fallback) { return read<float>(key).value_or(fallback); }
void PreferenceStore::setString(const std::string& key, const std::string& value) { put(key, value); }
std::string PreferenceStore::getString(const std::string& key, const std::string& fallback) {
    return read<std::string>(key).value_or(fallback);
}
bool PreferenceStore::hasKey(const std::string& key) { return opened().values.count(key) > 0; }

std::optional<std::string> PreferenceStore::storedText(const std::string& key) {
    Store& s = opened();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&it->second)) return *text;
    // Room enough for the longest results: 11 characters for an int such as -2147483648, and about
    // 15 for a float in its shortest form.
    char digits[32];
    // std::visit compiles the lambda for every alternative, so the string branch has to exist
    // although strings have already returned above. A float is formatted as a float, not widened,
    // so 0.1f gives "0.1".
    const auto written = std::visit(
        [&](const auto& v) -> std::to_chars_result {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) return {digits, std::errc()};
            else return std::to_chars(digits, digits + sizeof digits, v);
        },
        it->second);
    return std::string(digits, written.ptr);
}

void PreferenceStore::deleteKey(const std::string& key) {
    Store& s = opened();
    s.values.erase(key);
    s.dirty.erase(key);
    // Recorded even if the key was never stored; deleting a row that is not there succeeds.
    s.deleted.insert(key);
}

void PreferenceStore::deleteAll() {
    Store& s = opened();
    s.values.clear();
    s.dirty.clear();
    // The wipe covers every single deletion noted so far. Keys set after this call become dirty
    // again and are written after the wipe.
    s.deleted.clear();
    s.wipe = true;
}

bool PreferenceStore::save() {
    Store& s = opened();
    if (!s.db) {
        Log::error("Preference store is not on disk (" + engine::quoteForLog(s.path, engine::LOG_QUOTE_PATH_BYTES) +
                   "); values kept in memory only");
        return false;
    }
    if (s.dirty.empty() && s.deleted.empty() && !s.wipe) return true;
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through the changes.
    if (!exec(s.db, "BEGIN IMMEDIATE")) return false;
    if (!writeChanges(s) || !exec(s.db, "COMMIT")) {
        // Ends the failed transaction so that the next save() can begin one. The pending changes
        // are kept, and that save tries them again.
        exec(s.db, "ROLLBACK");
        return false;
    }
    s.dirty.clear();
    s.deleted.clear();
    s.wipe = false;
    DataWrites::notify();
    return true;
}

// Settles the default path if none is set, but does not open the database, so the path can still
// be changed afterwards.
std::string PreferenceStore::filePath() {
    Store& s = store();
    if (s.path.empty()) s.path = DataFolders::join(DataFolders::persistent(), "preferences.sqlite");
    return s.path;
}

void PreferenceStore::filePath(const std::string& path) {
    Store& s = store();
    if (s.opened) {
        Log::error("Preference store is already open at " + engine::quoteForLog(s.path, engine::LOG_QUOTE_PATH_BYTES));
        return;
    }
    s.path = path;
}

}  // namespace engine
