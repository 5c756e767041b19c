// SQLite: one connection, one writer at a time (every request writes), WAL with full
// synchronous commits so an answered request survives a crash or power loss.
#include <sqlite3.h>

#include <mutex>
#include <thread>

#include "storage/database.h"
#include "storage/sqlite_database.h"

namespace jollop::gameserver {
namespace {

class SqliteTransaction final : public Transaction {
 public:
  explicit SqliteTransaction(sqlite3* db) : db_(db) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
      Fail("prepare");
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;  // a parameter the statement does not use
      int rc = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(params[i])) rc = sqlite3_bind_null(stmt, index);
      else if (auto* v = std::get_if<std::int64_t>(&params[i])) rc = sqlite3_bind_int64(stmt, index, *v);
      else {
        const auto& s = std::get<std::string>(params[i]);
        rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) Fail("bind");
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail("step");
      SqlRow row;
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.emplace_back(std::nullopt);
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  [[noreturn]] void Fail(const char* step) {
    const int code = sqlite3_extended_errcode(db_);
    const bool busy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    throw DatabaseError(std::string("sqlite ") + step + ": " + sqlite3_errmsg(db_), busy);
  }
  sqlite3* db_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError("cannot open the SQLite database " + path + ": " + message, false);
    }
    sqlite3_busy_timeout(db_, 5000);
    SqliteTransaction setup(db_);
    setup.Exec("PRAGMA journal_mode=WAL");
    setup.Exec("PRAGMA synchronous=FULL");
    setup.Exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteDatabase() override { sqlite3_close(db_); }

  Dialect dialect() const override { return Dialect::Sqlite; }
  std::string Describe() const override { return "sqlite:" + path_; }

  void Run(const std::function<void(Transaction&)>& work) override {
    std::lock_guard lock(mutex_);
    for (int attempt = 0;; ++attempt) {
      SqliteTransaction tx(db_);
      try {
        // IMMEDIATE: the write lock is taken at the start, so no upgrade can deadlock
        // against another process on the same file.
        tx.Exec("BEGIN IMMEDIATE");
        work(tx);
        tx.Exec("COMMIT");
        return;
      } catch (const DatabaseError& e) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!e.retryable || attempt >= 4) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
      } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace jollop::gameserver
