// PostgreSQL through libpqxx: a small pool of connections, each transaction on one of
// them; conflicts between instances (serialisation failures, deadlocks, a lost
// connection) run the transaction again. Requests' transactions are committed in groups
// by runner threads (see Runner).
#include <pqxx/pqxx>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "fiber.h"
#include "storage/postgres_database.h"

namespace jollop::gameserver {
namespace {

// A pooled connection and the statements prepared on it, kept for its life.
struct PooledConnection {
  std::unique_ptr<pqxx::connection> connection;
  std::unordered_map<std::string, std::string> prepared;  // statement text -> name
};

class PostgresTransaction final : public Transaction {
 public:
  PostgresTransaction(pqxx::transaction_base& work, PooledConnection& c) : work_(work), c_(c) {}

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
    // Only data statements are prepared; schema changes and locks run as they come.
    const bool data = sql.starts_with("SELECT") || sql.starts_with("INSERT") || sql.starts_with("UPDATE") ||
                      sql.starts_with("DELETE") || sql.starts_with("WITH");
    if (!data) return Rows(work_.exec_params(sql, pqxx::prepare::make_dynamic_params(values)));
    auto it = c_.prepared.find(sql);
    if (it == c_.prepared.end()) {
      const std::string name = "s" + std::to_string(c_.prepared.size());
      c_.connection->prepare(name, sql);
      it = c_.prepared.emplace(sql, name).first;
    }
    return Rows(work_.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values)));
  }

 private:
  static std::vector<SqlRow> Rows(const pqxx::result& result) {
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

  pqxx::transaction_base& work_;
  PooledConnection& c_;
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(const std::string& connection, int poolSize, bool readOnly)
      : connection_(connection), description_(RedactConnectionString(connection)), readOnly_(readOnly) {
    for (int i = 0; i < std::max(1, poolSize); ++i) idle_.push_back(Connect());
    for (int i = 0; i < std::max(1, poolSize); ++i) runners_.emplace_back([this] { Runner(); });
  }
  ~PostgresDatabase() override {
    {
      std::lock_guard lock(queueMutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (auto& t : runners_) t.join();
  }

  Dialect dialect() const override { return Dialect::Postgres; }
  std::string Describe() const override { return description_; }

  void Run(const std::function<void(Transaction&)>& work) override { Run(work, false); }
  // A commit that does not wait for the WAL flush: a crash may lose the last moments.
  void RunRelaxed(const std::function<void(Transaction&)>& work) override { Run(work, true); }

 private:
  // A request's transaction, handed by its fiber to the runners.
  struct Job {
    const std::function<void(Transaction&)>* work = nullptr;
    bool relaxed = false;
    Resume resume;
    std::exception_ptr error;
  };
  static constexpr std::size_t kMaxBatch = 64;

  // libpq blocks its thread: a fiber queues its transaction for the runner threads (one per
  // pooled connection) and is resumed when it is done. Other callers run it themselves.
  void Run(const std::function<void(Transaction&)>& work, bool relaxed) {
    if (!InFiber()) return RunHere(work, relaxed);
    Job job;
    job.work = &work;
    job.relaxed = relaxed;
    Suspend([&](Resume resume) {
      job.resume = std::move(resume);
      {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(&job);
      }
      queued_.notify_one();
    });
    if (job.error) std::rethrow_exception(job.error);
  }

  // Group commit: a runner takes every durable transaction waiting (up to a cap) and runs
  // them as one, so that they cost one BEGIN, one COMMIT and one WAL flush, and each its own
  // statements only. Should any of them fail, or the commit, the batch is rolled back and
  // each runs again alone, with its own retries and its own error (every transaction is
  // written to be run again from the start, as the retries do). A commit whose
  // outcome is unknown (the connection broke during it) is reported to every caller as the
  // error it is, never run again.
  void Runner() {
    std::vector<Job*> batch;
    for (;;) {
      {
        std::unique_lock lock(queueMutex_);
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        if (queue_.front()->relaxed) {
          batch.push_back(queue_.front());
          queue_.pop_front();
        } else {
          for (auto it = queue_.begin(); it != queue_.end() && batch.size() < kMaxBatch;) {
            if ((*it)->relaxed) {
              ++it;
              continue;
            }
            batch.push_back(*it);
            it = queue_.erase(it);
          }
        }
        if (!queue_.empty()) queued_.notify_one();  // more for another runner
      }
      RunBatch(batch);
      // A job is its caller's: once resumed it may be gone.
      std::vector<Resume> resumes;
      for (Job* job : batch) resumes.push_back(std::move(job->resume));
      batch.clear();
      for (auto& resume : resumes) resume();
    }
  }

  void RunBatch(const std::vector<Job*>& batch) {
    if (batch.size() > 1) {
      std::exception_ptr doubt;
      const Together outcome = RunTogether(batch, doubt);
      if (outcome == Together::Committed) return;
      if (outcome == Together::InDoubt) {
        for (Job* job : batch) job->error = doubt;
        return;
      }
    }
    for (Job* job : batch) {
      try {
        RunHere(*job->work, job->relaxed);
      } catch (...) {
        job->error = std::current_exception();
      }
    }
  }

  enum class Together { Committed, Failed, InDoubt };
  Together RunTogether(const std::vector<Job*>& batch, std::exception_ptr& doubt) {
    std::unique_ptr<PooledConnection> c;
    try {
      c = Acquire();
    } catch (...) {
      return Together::Failed;  // each alone then, with their own retries
    }
    bool keep = true;
    try {
      if (!c->connection->is_open()) c = Connect();
      pqxx::work w(*c->connection);
      if (readOnly_) w.exec0("SET TRANSACTION READ ONLY");
      PostgresTransaction tx(w, *c);
      for (Job* job : batch) (*job->work)(tx);
      try {
        w.commit();
      } catch (const pqxx::in_doubt_error&) {
        doubt = std::current_exception();
        Release(nullptr);
        return Together::InDoubt;
      } catch (const pqxx::broken_connection&) {
        doubt = std::current_exception();
        Release(nullptr);
        return Together::InDoubt;
      }
      Release(std::move(c));
      return Together::Committed;
    } catch (const pqxx::broken_connection&) {
      keep = false;
    } catch (...) {
    }
    if (keep) Release(std::move(c));
    else Release(nullptr);
    return Together::Failed;
  }

  void RunHere(const std::function<void(Transaction&)>& work, bool relaxed) {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<PooledConnection> c = Acquire();
      bool keep = true;
      try {
        if (!c->connection->is_open()) c = Connect();
        pqxx::work w(*c->connection);
        if (readOnly_) w.exec0("SET TRANSACTION READ ONLY");
        if (relaxed) w.exec0("SET LOCAL synchronous_commit TO OFF");
        PostgresTransaction tx(w, *c);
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
      } catch (const pqxx::disk_full& e) {
        Release(std::move(c));
        throw DatabaseError(std::string("postgres: ") + e.what(), false, true);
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

  std::unique_ptr<PooledConnection> Connect() {
    try {
      auto c = std::make_unique<PooledConnection>();
      c->connection = std::make_unique<pqxx::connection>(connection_);
      return c;
    } catch (const std::exception& e) {
      // libpq's message names host and database, never the password.
      throw DatabaseError(std::string("cannot connect to PostgreSQL (") + description_ + "): " + e.what(), true);
    }
  }

  std::unique_ptr<PooledConnection> Acquire() {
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
  void Release(std::unique_ptr<PooledConnection> c) {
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
  std::vector<std::unique_ptr<PooledConnection>> idle_;
  int broken_ = 0;
  bool readOnly_ = false;
  std::mutex queueMutex_;  // guards the members below
  std::condition_variable queued_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> runners_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& connection, int poolSize, bool readOnly) {
  return std::make_unique<PostgresDatabase>(connection, poolSize, readOnly);
}

}  // namespace jollop::gameserver
