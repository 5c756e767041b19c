// SQLite: one connection owned by one writer thread. Transactions of concurrent requests
// queue up; the writer runs everything waiting as one SQLite transaction (each request's
// work inside its own savepoint, so one failing request undoes only its own changes) and
// commits once, WAL with full synchronous commits. A caller returns only after the commit
// that holds its work is durable, so an answered request survives a crash or power loss
// while the disk syncs once per batch instead of once per request. A batch is whatever
// queued while the previous commit ran: no timed wait for more. Reads go through the
// writer too: a pool of read-only connections beside it measured no faster under the load
// benchmark.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "fiber.h"
#include "storage/database.h"
#include "storage/sqlite_database.h"

namespace jollop::gameserver {
namespace {

// Prepared statements are kept for the life of the connection, keyed by their text.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  }
  sqlite3_stmt* Get(const std::string& sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
      return nullptr;
    // Beyond a few hundred texts (never reached by the server's own statements) new ones
    // are finalised after use.
    if (statements_.size() < 512) statements_.emplace(sql, stmt);
    else uncached_.push_back(stmt);
    return stmt;
  }
  void Done(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (auto it = uncached_.begin(); it != uncached_.end(); ++it)
      if (*it == stmt) {
        sqlite3_finalize(stmt);
        uncached_.erase(it);
        return;
      }
  }

 private:
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::vector<sqlite3_stmt*> uncached_;
};

class SqliteTransaction final : public Transaction {
 public:
  SqliteTransaction(sqlite3* db, StatementCache& cache) : db_(db), cache_(cache) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* stmt = cache_.Get(sql);
    if (!stmt) Fail("prepare");
    struct Reset {
      StatementCache& cache;
      sqlite3_stmt* stmt;
      ~Reset() { cache.Done(stmt); }
    } reset{cache_, stmt};
    char name[24];
    for (std::size_t i = 0; i < params.size(); ++i) {
      std::snprintf(name, sizeof name, "$%zu", i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name);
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

  // Runs a statement that is not kept (connection set-up).
  void Direct(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("exec");
  }

 private:
  [[noreturn]] void Fail(const char* step) {
    const int code = sqlite3_extended_errcode(db_);
    const bool busy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    const bool full = (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR;
    const bool readOnly = (code & 0xff) == SQLITE_READONLY;
    throw DatabaseError(std::string("sqlite ") + step + ": " + sqlite3_errmsg(db_), busy || full, full || readOnly);
  }
  sqlite3* db_;
  StatementCache& cache_;
};

// The database file (and so its WAL and shared-memory files, which SQLite creates with
// the same mode) is readable by its owner only: it holds e-mail addresses and balances.
void CreatePrivately(const std::string& path) {
  if (path == ":memory:" || path.empty()) return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0) fchmod(fd, 0600);
    ::close(fd);
  }
}

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, bool readOnly) : path_(path), readOnly_(readOnly) {
    if (!readOnly) CreatePrivately(path);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError("cannot open the SQLite database " + path + ": " + message, false);
    }
    sqlite3_busy_timeout(db_, 5000);
    cache_ = std::make_unique<StatementCache>(db_);
    SqliteTransaction setup(db_, *cache_);
    if (!readOnly) setup.Direct("PRAGMA journal_mode=WAL");
    setup.Direct("PRAGMA synchronous=FULL");
    setup.Direct("PRAGMA foreign_keys=ON");
    writer_ = std::thread([this] { Write(); });
  }
  ~SqliteDatabase() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
    cache_.reset();
    sqlite3_close(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }
  std::string Describe() const override { return "sqlite:" + path_; }

  void Run(const std::function<void(Transaction&)>& work) override {
    for (int attempt = 0;; ++attempt) {
      Job job;
      job.work = &work;
      if (InFiber()) {
        // The fiber's loop thread serves other connections until the commit is durable.
        Suspend([&](Resume resume) {
          job.resume = std::move(resume);
          Enqueue(&job);
        });
      } else {
        Enqueue(&job);
        job.finished.acquire();
        job.WakeChildren();
      }
      if (!job.error) return;
      try {
        std::rethrow_exception(job.error);
      } catch (const DatabaseError& e) {
        // Another process held the write lock, or the disk was full: later may succeed.
        if (!e.retryable || attempt >= 2) throw;
      }
      Pause(std::chrono::milliseconds(20 * (attempt + 1)));
    }
  }

  std::int64_t DurableCommits() const override { return commits_.load(std::memory_order_relaxed); }

 private:
  // A request's job comes from a fiber, which the writer resumes on its loop (a post: the
  // loop thread picks up all its resumed fibers in one wake-up). Other callers are threads
  // waiting on a semaphore. Waking a thread costs some microseconds, which the writer would
  // spend once per job between two batches; so it wakes only the first waiting thread, every
  // woken one wakes two more (a binary tree), and the writer goes on to the next batch.
  struct Job {
    const std::function<void(Transaction&)>* work = nullptr;
    Resume resume;  // set for a job of a fiber
    std::exception_ptr error;
    std::binary_semaphore finished{0};  // released after the commit that holds this job
    Job* children[2] = {nullptr, nullptr};
    void WakeChildren() {
      for (Job* child : children)
        if (child) child->finished.release();
    }
  };
  static constexpr std::size_t kMaxBatch = 512;

  void Enqueue(Job* job) {
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      idle = queue_.empty() && waiting_;
      queue_.push_back(job);
    }
    // While the writer commits a batch, the next one gathers without a wake-up.
    if (idle) wake_.notify_one();
  }

  void Write() {
    std::vector<Job*> batch, threads;
    std::vector<Resume> fibers;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        waiting_ = false;
        if (queue_.empty()) return;  // stopping, and nothing left to do
        while (!queue_.empty() && batch.size() < kMaxBatch) {
          batch.push_back(queue_.front());
          queue_.pop_front();
        }
      }
      RunBatch(batch);
      // A job is its caller's: once told, it may be gone. So everything is read first.
      for (Job* job : batch) {
        if (job->resume) fibers.push_back(std::move(job->resume));
        else threads.push_back(job);
      }
      for (std::size_t i = 0; i < threads.size(); ++i)
        for (std::size_t c = 0; c < 2; ++c)
          threads[i]->children[c] = 2 * i + 1 + c < threads.size() ? threads[2 * i + 1 + c] : nullptr;
      if (!threads.empty()) threads.front()->finished.release();  // the rest are woken down the tree
      for (auto& resume : fibers) resume();
      batch.clear();
      threads.clear();
      fibers.clear();
    }
  }

  // One transaction for the whole batch; each job in a savepoint of its own. When the
  // batch cannot commit (a full disk, an I/O error), the jobs that changed nothing only
  // read: they run again in a transaction of their own, which writes nothing, so sign-in
  // and reads keep working while writes fail.
  void RunBatch(std::vector<Job*>& batch) {
    std::vector<Job*> readers;
    RunJobs(batch, readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE", &readers);
    if (readers.empty()) return;
    for (Job* job : readers) job->error = nullptr;
    RunJobs(readers, "BEGIN", nullptr);
  }

  // Runs `jobs` in transactions started by `begin`. A job whose work succeeded without a
  // change but whose transaction then failed goes to `readers` (when given) instead of
  // keeping the transaction's error.
  void RunJobs(std::vector<Job*>& jobs, const char* begin, std::vector<Job*>* readers) {
    SqliteTransaction tx(db_, *cache_);
    std::vector<bool> wrote(jobs.size(), false);
    // Marks the jobs from `from` to `to` (not those that failed by themselves) with the
    // transaction's `error`.
    auto lose = [&](std::size_t from, std::size_t to, const std::exception_ptr& error) {
      for (std::size_t k = from; k < to; ++k) {
        if (jobs[k]->error) continue;
        if (readers && !wrote[k]) readers->push_back(jobs[k]);
        jobs[k]->error = error;
      }
    };
    std::size_t first = 0;  // jobs before `first` were already decided by a lost transaction
    while (first < jobs.size()) {
      try {
        // A read-only connection takes no write lock: an operator's long read never holds
        // back a serving process's writes.
        tx.Exec(begin);
      } catch (...) {
        lose(first, jobs.size(), std::current_exception());
        return;
      }
      std::size_t i = first;
      bool lost = false;
      for (; i < jobs.size(); ++i) {
        Job& job = *jobs[i];
        const auto changesBefore = sqlite3_total_changes64(db_);
        try {
          tx.Exec("SAVEPOINT job");
          (*job.work)(tx);
          tx.Exec("RELEASE job");
          wrote[i] = sqlite3_total_changes64(db_) != changesBefore;
        } catch (...) {
          job.error = std::current_exception();
          if (sqlite3_get_autocommit(db_)) {
            // SQLite rolled the whole transaction back (an I/O error, a full disk): the
            // jobs before this one lost their changes too.
            lose(first, i, job.error);
            lost = true;
            break;
          }
          sqlite3_exec(db_, "ROLLBACK TO job", nullptr, nullptr, nullptr);
          sqlite3_exec(db_, "RELEASE job", nullptr, nullptr, nullptr);
        }
      }
      if (lost) {
        first = i + 1;
        continue;
      }
      try {
        tx.Exec("COMMIT");
        commits_.fetch_add(1, std::memory_order_relaxed);
      } catch (...) {
        const auto error = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        lose(first, jobs.size(), error);
      }
      return;
    }
  }

  std::string path_;
  bool readOnly_ = false;
  sqlite3* db_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  bool waiting_ = false;  // the writer waits for work
  std::atomic<std::int64_t> commits_{0};
  std::thread writer_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, bool readOnly) {
  return std::make_unique<SqliteDatabase>(path, readOnly);
}

}  // namespace jollop::gameserver
