#pragma once
// A small SQL seam shared by the two stores: statements with numbered parameters ($1,
// $2, ...), run inside a transaction, rows read back as text. SQLite and PostgreSQL both
// accept the same statement text for everything the game server asks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace jollop::gameserver {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

// A statement failed; `retryable` when running the whole transaction again may succeed
// (a lock held by another writer, a serialisation conflict, a lost connection, a full
// disk). `cannotWrite` when the store refused to write (no space, an I/O error, a
// read-only file): reads still work, and so do writes once the cause is gone.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& what, bool retryable, bool cannotWrite = false)
      : std::runtime_error(what), retryable(retryable), cannotWrite(cannotWrite) {}
  bool retryable;
  bool cannotWrite;
};

class Transaction {
 public:
  virtual ~Transaction() = default;
  virtual std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
  // A statement whose rows are not wanted. A store may send it on without waiting for its
  // answer: its failure then comes from a later Query or from the commit, and always
  // fails the transaction.
  virtual void Exec(const std::string& sql, const std::vector<SqlValue>& params = {}) { Query(sql, params); }
  // A statement whose rows go to `then` once they are read: at once, or (a store that sends
  // statements on) with a later Query or the commit, so that a transaction of such
  // statements costs one round trip. `then` must not throw; it may have been called for a
  // transaction that fails afterwards, as a Query may have returned. What it refers to
  // must live until the next Query, or until Run returns.
  virtual void QueryThen(const std::string& sql, const std::vector<SqlValue>& params,
                         const std::function<void(std::vector<SqlRow>&)>& then) {
    auto rows = Query(sql, params);
    then(rows);
  }
};

class Database {
 public:
  enum class Dialect { Sqlite, Postgres };
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  // Runs `work` in one transaction and commits it durably; a retryable failure runs it
  // again (a few times), any other exception rolls back and propagates.
  virtual void Run(const std::function<void(Transaction&)>& work) = 0;
  // A description safe to log (no password).
  virtual std::string Describe() const = 0;
  // Durable commits made so far (SQLite: one per batch of requests), for the metrics.
  virtual std::int64_t DurableCommits() const { return 0; }
  // Runs `work` in a transaction whose loss in a crash does no harm (rate counters): it
  // does not wait for the disk.
  virtual void RunRelaxed(const std::function<void(Transaction&)>& work) { Run(work); }
};

// "sqlite:PATH" or a plain path opens SQLite; "postgresql://..." or "postgres://..." or a
// libpq key=value string ("host=... dbname=...") opens PostgreSQL.
// `readOnly` opens a SQLite file without write access (PostgreSQL sessions are then
// read-only transactions).
std::unique_ptr<Database> OpenDatabase(const std::string& location, int poolSize = 8, bool readOnly = false);

// The connection string with any password replaced by "***".
std::string RedactConnectionString(const std::string& location);

// Brings the schema to the newest version; each step runs once, in order, recorded in
// schema_migrations.
// Throws when the database's schema is newer than this binary knows.
void Migrate(Database& db);

// The schema version this binary brings a database to, and the one a database has (0
// when it was never migrated).
std::int64_t KnownSchemaVersion();
std::int64_t SchemaVersion(Database& db);

std::int64_t AsInt(const std::optional<std::string>& cell, std::int64_t fallback = 0);

}  // namespace jollop::gameserver
