// PostgreSQL through libpqxx: a small pool of connections, each transaction on one of
// them; conflicts between instances (serialisation failures, deadlocks, a lost
// connection) run the transaction again.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "storage/postgres_database.h"

namespace jollop::gameserver {
namespace {

class PostgresTransaction final : public Transaction {
 public:
  explicit PostgresTransaction(pqxx::work& work) : work_(work) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    std::vector<std::string> storage;
    storage.reserve(params.size());
    std::vector<const char*> values;
    for (const auto& p : params) {
      if (std::holds_alternative<std::nullptr_t>(p)) {
        storage.emplace_back();
        values.push_back(nullptr);
      } else {
        storage.push_back(std::holds_alternative<std::int64_t>(p) ? std::to_string(std::get<std::int64_t>(p))
                                                                  : std::get<std::string>(p));
        values.push_back(storage.back().c_str());
      }
    }
    const pqxx::result result = work_.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
    std::vector<SqlRow> rows;
    rows.reserve(result.size());
    for (const auto& r : result) {
      SqlRow row;
      for (const auto& field : r) {
        if (field.is_null()) row.emplace_back(std::nullopt);
        else row.emplace_back(std::string(field.c_str(), field.size()));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  pqxx::work& work_;
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(const std::string& connection, int poolSize)
      : connection_(connection), description_(RedactConnectionString(connection)) {
    for (int i = 0; i < std::max(1, poolSize); ++i) idle_.push_back(Connect());
  }

  Dialect dialect() const override { return Dialect::Postgres; }
  std::string Describe() const override { return description_; }

  void Run(const std::function<void(Transaction&)>& work) override {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<pqxx::connection> c = Acquire();
      bool keep = true;
      try {
        if (!c->is_open()) c = Connect();
        pqxx::work w(*c);
        PostgresTransaction tx(w);
        work(tx);
        w.commit();
        Release(std::move(c));
        return;
      } catch (const pqxx::broken_connection& e) {
        keep = false;
        if (attempt >= 4) {
          Release(nullptr);
          throw DatabaseError(std::string("postgres connection lost: ") + e.what(), true);
        }
      } catch (const pqxx::transaction_rollback& e) {
        // Serialisation failures and deadlocks: the other transaction won; try again.
        if (attempt >= 4) {
          Release(std::move(c));
          throw DatabaseError(std::string("postgres conflict: ") + e.what(), true);
        }
      } catch (const pqxx::unique_violation& e) {
        // Two instances inserting the same key at once: the retry sees the other's row.
        if (attempt >= 2) {
          Release(std::move(c));
          throw DatabaseError(std::string("postgres: ") + e.what(), false);
        }
      } catch (const pqxx::sql_error& e) {
        Release(std::move(c));
        throw DatabaseError(std::string("postgres: ") + e.what(), false);
      } catch (...) {
        Release(std::move(c));
        throw;
      }
      if (keep) Release(std::move(c));
      else Release(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
    }
  }

 private:
  std::unique_ptr<pqxx::connection> Connect() {
    try {
      return std::make_unique<pqxx::connection>(connection_);
    } catch (const std::exception& e) {
      // libpq's message names host and database, never the password.
      throw DatabaseError(std::string("cannot connect to PostgreSQL (") + description_ + "): " + e.what(), true);
    }
  }

  std::unique_ptr<pqxx::connection> Acquire() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !idle_.empty() || broken_ > 0; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    --broken_;
    lock.unlock();
    try {
      return Connect();
    } catch (...) {
      Release(nullptr);
      throw;
    }
  }

  // A null connection gives its place back to be reconnected by the next taker.
  void Release(std::unique_ptr<pqxx::connection> c) {
    {
      std::lock_guard lock(mutex_);
      if (c) idle_.push_back(std::move(c));
      else ++broken_;
    }
    ready_.notify_one();
  }

  std::string connection_;
  std::string description_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int broken_ = 0;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& connection, int poolSize) {
  return std::make_unique<PostgresDatabase>(connection, poolSize);
}

}  // namespace jollop::gameserver
