#pragma once
// The desktop player-preferences store: one SQLite table of key and value, where a value
// is an integer or a text. The database runs in WAL mode with full synchronisation and
// every set is its own committed transaction, so a value survives a kill of the process
// (or a power cut) at any moment after the set returned.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace jollop::platform::desktop {

// The store cannot be reached now for a reason outside it: permission denied, a read-only
// or full disk, an I/O error, a lock. The file is not damaged and is left as it is.
class PreferencesUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqlitePreferences final : public Preferences {
 public:
  // Opens (creating when needed) the database file at `path`, through the SQLite VFS named
  // `vfs` (null: the default one). Throws PreferencesUnavailable for faults outside the
  // file, std::runtime_error when the file itself cannot be opened or set up.
  explicit SqlitePreferences(const std::string& path, const char* vfs = nullptr);
  // Opens the store at `path`; when it is damaged (not a database, failing its integrity
  // check, a directory, a table without its columns) it is moved aside to path +
  // ".damaged" (or "-2", "-3"...) with its journal files, one warning names it, and a new
  // empty store starts there. Any other fault (PreferencesUnavailable) is thrown with the
  // store untouched; it also throws when not even a new store can be made.
  static std::unique_ptr<SqlitePreferences> OpenOrRecover(const std::string& path, const char* vfs = nullptr);
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  int GetInt(std::string_view key, int fallback = 0) override;
  void SetInt(std::string_view key, int value) override;
  // One transaction: all of the values are committed, or none.
  void SetInts(const IntValues& values) override;
  std::string GetString(std::string_view key, std::string_view fallback = "") override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

 private:
  sqlite3_stmt* Prepare(const char* sql);
  void Check(int rc, const char* what);
  void Run(sqlite3_stmt* stmt, const char* what);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace jollop::platform::desktop
