#include "platform/desktop/sqlite_preferences.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/log.h"

namespace jollop::platform::desktop {
namespace {

// A statement's bindings and cursor are cleared whenever it leaves scope, so a cached
// statement never holds a read transaction open between calls.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementScope() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Faults of the surroundings, not of the file: permission, a read-only or full disk, I/O,
// locks, memory. A store that meets one of these is left where it is.
bool OutsideFault(int rc) {
  switch (rc & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_AUTH:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Throw(int rc, const std::string& message) {
  if (OutsideFault(rc)) throw PreferencesUnavailable(message);
  throw std::runtime_error(message);
}

}  // namespace

SqlitePreferences::SqlitePreferences(const std::string& path, const char* vfs) {
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, vfs);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    std::error_code ec;
    // A directory in the store's place holds no store: it is set aside like a damaged one.
    if (std::filesystem::is_directory(path, ec)) rc = SQLITE_NOTADB;
    Throw(rc, "cannot open preferences database " + path + ": " + message);
  }
  try {
    // SQLite falls back to reading a file it may not write (permission, a read-only disk, an
    // immutable file): every later set would fail, so the store counts as out of reach.
    if (sqlite3_db_readonly(db_, "main") == 1)
      Throw(SQLITE_READONLY, "preferences database " + path + " can be read but not written");
    sqlite3_busy_timeout(db_, 5000);
    // The value column has no declared type, so SQLite keeps integers and texts as given.
    Check(sqlite3_exec(db_,
                       "PRAGMA journal_mode=WAL;"
                       "PRAGMA synchronous=FULL;"
                       "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;",
                       nullptr, nullptr, nullptr),
          "set up");
    // A damaged file often opens; the check reads every page and index.
    sqlite3_stmt* check = Prepare("PRAGMA quick_check");
    std::string verdict;
    const int checked = sqlite3_step(check);
    if (checked == SQLITE_ROW) verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    // A check that could not read its pages says nothing about them.
    if (checked != SQLITE_ROW && OutsideFault(checked))
      Throw(checked, "preferences database " + path + " cannot be checked: " + sqlite3_errstr(checked));
    if (verdict != "ok") throw std::runtime_error("preferences database " + path + " fails its check: " + verdict);
    select_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
    upsert_ = Prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    delete_ = Prepare("DELETE FROM prefs WHERE key = ?1");
    deleteAll_ = Prepare("DELETE FROM prefs");
  } catch (...) {
    for (sqlite3_stmt* s : {select_, upsert_, delete_, deleteAll_}) sqlite3_finalize(s);
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::OpenOrRecover(const std::string& path, const char* vfs) {
  try {
    return std::make_unique<SqlitePreferences>(path, vfs);
  } catch (const PreferencesUnavailable&) {
    throw;  // not damaged: the store stays where it is, as it is
  } catch (const std::exception& e) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) throw;  // nothing to keep aside
    std::string kept;
    for (int n = 1; n <= 1000 && kept.empty(); ++n) {
      const std::string candidate = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
      if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) continue;
      if (::rename(path.c_str(), candidate.c_str()) != 0) throw;
      kept = candidate;
    }
    if (kept.empty()) throw;
    // The journal files belong to the damaged database and would be replayed into a new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      if (std::filesystem::exists(path + suffix, ec)) ::rename((path + suffix).c_str(), (kept + suffix).c_str());
    LogWarning("preferences store " + path + " is damaged (" + e.what() + "); kept as " + kept +
               "; starting a new store");
    return std::make_unique<SqlitePreferences>(path, vfs);
  }
}

SqlitePreferences::~SqlitePreferences() {
  for (sqlite3_stmt* s : {select_, upsert_, delete_, deleteAll_}) sqlite3_finalize(s);
  sqlite3_close(db_);
}

sqlite3_stmt* SqlitePreferences::Prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare");
  return stmt;
}

void SqlitePreferences::Check(int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    Throw(rc, std::string("preferences ") + what + " failed: " + sqlite3_errmsg(db_));
}

void SqlitePreferences::Run(sqlite3_stmt* stmt, const char* what) {
  // Outside an explicit transaction each statement commits on its own.
  Check(sqlite3_step(stmt), what);
}

int SqlitePreferences::GetInt(std::string_view key, int fallback) {
  StatementScope scope(select_);
  BindText(select_, 1, key);
  int rc = sqlite3_step(select_);
  Check(rc, "read");
  if (rc != SQLITE_ROW || sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return fallback;
  sqlite3_int64 v = sqlite3_column_int64(select_, 0);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(v);
}

void SqlitePreferences::SetInt(std::string_view key, int value) {
  StatementScope scope(upsert_);
  BindText(upsert_, 1, key);
  sqlite3_bind_int64(upsert_, 2, value);
  Run(upsert_, "write");
}

void SqlitePreferences::SetInts(const IntValues& values) {
  Check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "write");
  try {
    for (const auto& [key, value] : values) SetInt(key, value);
    Check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), "write");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::string SqlitePreferences::GetString(std::string_view key, std::string_view fallback) {
  StatementScope scope(select_);
  BindText(select_, 1, key);
  int rc = sqlite3_step(select_);
  Check(rc, "read");
  if (rc != SQLITE_ROW || sqlite3_column_type(select_, 0) != SQLITE_TEXT) return std::string(fallback);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
  int size = sqlite3_column_bytes(select_, 0);
  return std::string(text, static_cast<std::size_t>(size));
}

void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
  StatementScope scope(upsert_);
  BindText(upsert_, 1, key);
  BindText(upsert_, 2, value);
  Run(upsert_, "write");
}

bool SqlitePreferences::HasKey(std::string_view key) {
  StatementScope scope(select_);
  BindText(select_, 1, key);
  int rc = sqlite3_step(select_);
  Check(rc, "read");
  return rc == SQLITE_ROW;
}

void SqlitePreferences::DeleteKey(std::string_view key) {
  StatementScope scope(delete_);
  BindText(delete_, 1, key);
  Run(delete_, "delete");
}

void SqlitePreferences::DeleteAll() {
  StatementScope scope(deleteAll_);
  Run(deleteAll_, "delete");
}

}  // namespace jollop::platform::desktop
