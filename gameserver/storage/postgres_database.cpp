// PostgreSQL through libpq in pipeline mode: a small pool of connections, each transaction
// on one of them; conflicts between instances (serialisation failures, deadlocks, a lost
// connection) run the transaction again. Requests' transactions are committed in groups
// by runner threads (see Runner).
//
// A round trip to the server costs far more than the statement it carries, so statements
// travel together: BEGIN goes with the first statement, a statement whose rows are not
// wanted (Exec) or go to a callback (QueryThen) goes with the next one that needs an
// answer, and the last ones with COMMIT. A group of uploads thus costs one round trip.
#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "fiber.h"
#include "storage/postgres_database.h"

namespace jollop::gameserver {
namespace {

// A statement the server refused (`state` its SQLSTATE), or a connection that broke
// (`broken`: what the server did with the statements sent is not known).
class PgFailure : public std::runtime_error {
 public:
  PgFailure(const std::string& what, std::string state, bool broken)
      : std::runtime_error(what), state(std::move(state)), broken(broken) {}
  std::string state;
  bool broken;
};

// A pooled connection and the statements prepared on it, kept for its life.
struct PooledConnection {
  PGconn* pg = nullptr;
  std::unordered_map<std::string, std::string> prepared;  // statement text -> name
  int named = 0;
  PooledConnection() = default;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection() {
    if (pg) PQfinish(pg);
  }
  bool open() const { return pg && PQstatus(pg) == CONNECTION_OK; }
  // Open, and silent as a connection between transactions is: one the server closed while
  // it sat in the pool (a restart, an operator's kill) has its farewell or its end to read.
  // Found now, before a transaction is sent, the transaction runs on a new connection;
  // found during the commit's round trip, its outcome would be unknown.
  bool Usable() const {
    if (!open()) return false;
    pollfd waiting{PQsocket(pg), POLLIN, 0};
    return poll(&waiting, 1, 0) == 0;
  }
};

// Statements sent on one connection and not yet answered. Send() queues a statement;
// Sync() ends the pipeline, reads every answer in order and throws the first failure (the
// server skips what follows a failed statement up to the sync).
class Pipeline {
 public:
  explicit Pipeline(PooledConnection& c) : c_(c) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  std::size_t pending() const { return items_.size(); }

  // The rows go to `rows`, or to `then` (which is not called should the pipeline fail).
  void Send(const std::string& sql, const std::vector<SqlValue>& params = {}, std::vector<SqlRow>* rows = nullptr,
            std::function<void(std::vector<SqlRow>&)> then = {}) {
    std::vector<std::string> storage;
    storage.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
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
    const int count = static_cast<int>(values.size());
    // Only data statements are prepared; schema changes, locks and transaction control
    // run as they come.
    const bool data = sql.starts_with("SELECT") || sql.starts_with("INSERT") || sql.starts_with("UPDATE") ||
                      sql.starts_with("DELETE") || sql.starts_with("WITH");
    if (!data) {
      if (!PQsendQueryParams(c_.pg, sql.c_str(), count, nullptr, values.data(), nullptr, nullptr, 0)) Broke();
      items_.push_back({rows, {}, std::move(then)});
      return;
    }
    auto it = c_.prepared.find(sql);
    if (it == c_.prepared.end()) {
      // Prepared in the same pipeline as its first use; forgotten again should it fail.
      const std::string name = "s" + std::to_string(c_.named++);
      if (!PQsendPrepare(c_.pg, name.c_str(), sql.c_str(), count, nullptr)) Broke();
      it = c_.prepared.emplace(sql, name).first;
      items_.push_back({nullptr, sql, {}});
    }
    if (!PQsendQueryPrepared(c_.pg, it->second.c_str(), count, values.data(), nullptr, nullptr, 0)) Broke();
    items_.push_back({rows, {}, std::move(then)});
  }

  // `deliver` false: the rows are dropped (a transaction being abandoned, whose callers'
  // state may be gone).
  void Sync(bool deliver = true) {
    if (!PQpipelineSync(c_.pg)) Broke();
    std::optional<PgFailure> failure;
    std::vector<Item> items;
    items.swap(items_);
    std::vector<std::vector<SqlRow>> delivered(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      PGresult* result = PQgetResult(c_.pg);
      if (!result) Broke();
      const ExecStatusType status = PQresultStatus(result);
      const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
      if (ok && item.rows) *item.rows = Rows(result);
      if (ok && item.then) delivered[i] = Rows(result);
      if (!ok && !item.prepared.empty()) c_.prepared.erase(item.prepared);
      if (status == PGRES_FATAL_ERROR && !failure) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        failure.emplace(std::string("postgres: ") + PQresultErrorMessage(result), state ? state : "",
                        PQstatus(c_.pg) != CONNECTION_OK);
      }
      const std::string tag = PQcmdStatus(result);
      PQclear(result);
      if (PQstatus(c_.pg) != CONNECTION_OK) Broke();
      // A COMMIT in a transaction that failed earlier ends it as a rollback.
      if (ok && tag == "ROLLBACK" && !failure) failure.emplace("postgres: the transaction was rolled back", "", false);
      // Each statement's results end with a null.
      while (PGresult* extra = PQgetResult(c_.pg)) PQclear(extra);
    }
    PGresult* sync = PQgetResult(c_.pg);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced) Broke();
    if (failure) throw *failure;
    if (deliver) Deliver(items, delivered);
  }

 private:
  struct Item {
    std::vector<SqlRow>* rows;  // where the rows go, when they are wanted
    std::string prepared;       // a statement being prepared: its text
    std::function<void(std::vector<SqlRow>&)> then;
  };

  // After a commit nothing may fail: a commit reported as failed would be run again.
  static void Deliver(std::vector<Item>& items, std::vector<std::vector<SqlRow>>& rows) noexcept {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].then) items[i].then(rows[i]);
  }

  // The connection is closed: whatever its state, it is not taken for another transaction.
  [[noreturn]] void Broke() {
    items_.clear();
    const std::string why = std::string("postgres connection lost: ") + PQerrorMessage(c_.pg);
    PQfinish(c_.pg);
    c_.pg = nullptr;
    throw PgFailure(why, "", true);
  }

  static std::vector<SqlRow> Rows(const PGresult* result) {
    const int count = PQntuples(result), fields = PQnfields(result);
    std::vector<SqlRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      row.reserve(static_cast<std::size_t>(fields));
      for (int f = 0; f < fields; ++f) {
        if (PQgetisnull(result, r, f)) row.emplace_back(std::nullopt);
        else row.emplace_back(std::string(PQgetvalue(result, r, f), static_cast<std::size_t>(PQgetlength(result, r, f))));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  PooledConnection& c_;
  std::vector<Item> items_;
};

class PostgresTransaction final : public Transaction {
 public:
  explicit PostgresTransaction(Pipeline& pipeline) : pipeline_(pipeline) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    std::vector<SqlRow> rows;
    pipeline_.Send(sql, params, &rows);
    pipeline_.Sync();
    return rows;
  }

  void QueryThen(const std::string& sql, const std::vector<SqlValue>& params,
                 const std::function<void(std::vector<SqlRow>&)>& then) override {
    pipeline_.Send(sql, params, nullptr, then);
    if (pipeline_.pending() >= 256) pipeline_.Sync();
  }

  void Exec(const std::string& sql, const std::vector<SqlValue>& params) override {
    pipeline_.Send(sql, params);
    // Answers wait in the socket's buffers meanwhile: a long run is read before they fill.
    if (pipeline_.pending() >= 256) pipeline_.Sync();
  }

 private:
  Pipeline& pipeline_;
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
  // One per group of requests committed together.
  std::int64_t DurableCommits() const override { return commits_.load(std::memory_order_relaxed); }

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
    bool sentCommit = false;
    try {
      if (!c->Usable()) c = Connect();
      Transact(
          *c, false,
          [&](Transaction& tx) {
            for (Job* job : batch) (*job->work)(tx);
          },
          sentCommit);
      Release(std::move(c));
      return Together::Committed;
    } catch (const PgFailure& e) {
      if (e.broken && sentCommit) {
        doubt = std::make_exception_ptr(InDoubt(e));
        Keep(std::move(c));
        return Together::InDoubt;
      }
    } catch (...) {
    }
    Keep(std::move(c));
    return Together::Failed;
  }

  static DatabaseError InDoubt(const PgFailure& e) {
    return DatabaseError(std::string("postgres: the connection broke during the commit, which may or may not have "
                                     "been made: ") +
                             e.what(),
                         false);
  }

  // Runs `body` in one transaction on `c` and commits it. `sentCommit` tells a failure of
  // the commit's own round trip (its outcome unknown when the connection broke) from an
  // earlier one. After a failure the connection is left outside any transaction, or closed.
  void Transact(PooledConnection& c, bool relaxed, const std::function<void(Transaction&)>& body, bool& sentCommit) {
    sentCommit = false;
    Pipeline pipeline(c);
    try {
      pipeline.Send(readOnly_ ? "BEGIN READ ONLY" : "BEGIN");
      if (relaxed) pipeline.Send("SET LOCAL synchronous_commit TO OFF");
      PostgresTransaction tx(pipeline);
      body(tx);
      pipeline.Send("COMMIT");
      sentCommit = true;
      pipeline.Sync();
      if (!relaxed && !readOnly_) commits_.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
      RollBack(c, pipeline);
      throw;
    }
  }

  // Reads what is still unanswered and ends the transaction; a connection that cannot be
  // brought back to idle is closed.
  static void RollBack(PooledConnection& c, Pipeline& pipeline) {
    if (!c.open()) return;
    try {
      if (pipeline.pending() > 0) {
        try {
          pipeline.Sync(false);
        } catch (const PgFailure& e) {
          if (e.broken) throw;
        }
      }
      if (PQtransactionStatus(c.pg) != PQTRANS_IDLE) {
        pipeline.Send("ROLLBACK");
        pipeline.Sync(false);
      }
    } catch (const PgFailure&) {
    }
    if (c.open() && PQtransactionStatus(c.pg) == PQTRANS_IDLE) return;
    PQfinish(c.pg);
    c.pg = nullptr;
  }

  void RunHere(const std::function<void(Transaction&)>& work, bool relaxed) {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<PooledConnection> c = Acquire();
      bool sentCommit = false;
      try {
        if (!c->Usable()) c = Connect();
        Transact(*c, relaxed, work, sentCommit);
        Release(std::move(c));
        return;
      } catch (const PgFailure& e) {
        Keep(std::move(c));
        if (e.broken && sentCommit) throw InDoubt(e);  // never run again: it may be committed
        if (e.broken) {
          if (attempt >= 4) throw DatabaseError(e.what(), true);
        } else if (e.state.starts_with("40")) {
          // Serialisation failures and deadlocks: the other transaction won; try again.
          if (attempt >= 4) throw DatabaseError(std::string("postgres conflict: ") + e.what(), true);
        } else if (e.state == "23505") {
          // Two instances inserting the same key at once: the retry sees the other's row.
          if (attempt >= 2) throw DatabaseError(e.what(), false);
        } else if (e.state == "53100") {
          throw DatabaseError(e.what(), false, true);  // disk full
        } else {
          throw DatabaseError(e.what(), false);
        }
      } catch (...) {
        Keep(std::move(c));
        throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
    }
  }

  std::unique_ptr<PooledConnection> Connect() {
    auto c = std::make_unique<PooledConnection>();
    c->pg = PQconnectdb(connection_.c_str());
    if (!c->pg || PQstatus(c->pg) != CONNECTION_OK) {
      // libpq's message names host and database, never the password.
      throw DatabaseError("cannot connect to PostgreSQL (" + description_ +
                              "): " + (c->pg ? PQerrorMessage(c->pg) : "out of memory"),
                          true);
    }
    // Notices ("already exists, skipping") are not errors and stay off the server's output.
    PQsetNoticeProcessor(c->pg, [](void*, const char*) {}, nullptr);
    if (!PQenterPipelineMode(c->pg))
      throw DatabaseError("cannot use PostgreSQL's pipeline mode (" + description_ + ")", false);
    return c;
  }

  // Gives a connection back to the pool, or its place when it is closed.
  void Keep(std::unique_ptr<PooledConnection> c) {
    if (c && c->open()) Release(std::move(c));
    else Release(nullptr);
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
  std::atomic<std::int64_t> commits_{0};
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& connection, int poolSize, bool readOnly) {
  return std::make_unique<PostgresDatabase>(connection, poolSize, readOnly);
}

}  // namespace jollop::gameserver
