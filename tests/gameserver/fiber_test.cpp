// Request handlers on fibers: what a suspended handler keeps, and the stores' transactions
// run for fibers, committed in groups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fiber.h"
#include "server_log.h"
#include "storage/database.h"
#include "support/backends.h"

namespace jollop::gameserver {
namespace {

namespace net = boost::asio;
using testing::Backend;

// Runs the loop until `done` holds; the deadline only catches a hang.
template <typename Done>
void RunUntil(net::io_context& loop, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    loop.restart();
    if (loop.poll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done());
}

TEST(FiberTest, ASuspendedHandlerKeepsItsExceptionAndRequestIdWhileAnotherRunsOnItsThread) {
  net::io_context loop(1);
  std::vector<Resume> parked;
  std::vector<std::string> seen;
  auto handler = [&](std::string name) {
    return [&, name] {
      RequestScope scope(name);
      try {
        throw std::runtime_error(name);
      } catch (const std::exception&) {
        // Suspended inside the catch block while the other one throws and catches its own.
        Suspend([&](Resume resume) { parked.push_back(std::move(resume)); });
        try {
          throw;
        } catch (const std::runtime_error& e) {
          seen.push_back(name + ":" + e.what() + ":" + *CurrentRequestId());
        }
      }
    };
  };
  StartFiber(loop.get_executor(), handler("a"));
  StartFiber(loop.get_executor(), handler("b"));
  RunUntil(loop, [&] { return parked.size() == 2; });
  EXPECT_EQ(CurrentRequestId(), nullptr);  // the loop's own code is in no request
  // The first resumes first: its exception is no longer the thread's newest.
  parked[0]();
  parked[1]();
  RunUntil(loop, [&] { return seen.size() == 2; });
  EXPECT_EQ(seen, (std::vector<std::string>{"a:a:a", "b:b:b"}));
}

TEST(FiberTest, APausedHandlerLeavesItsThreadToTheOthers) {
  net::io_context loop(1);
  std::vector<std::string> finished;
  StartFiber(loop.get_executor(), [&] {
    Pause(std::chrono::milliseconds(200));
    finished.push_back("paused");
  });
  StartFiber(loop.get_executor(), [&] { finished.push_back("other"); });
  RunUntil(loop, [&] { return finished.size() == 2; });
  EXPECT_EQ(finished, (std::vector<std::string>{"other", "paused"}));
}

// A fresh store of the test's kind in a folder of its own, removed afterwards.
class GroupCommitTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("jollop-group-" + std::to_string(getpid()) + "-" + testing::BackendName(GetParam()));
    std::filesystem::create_directories(dir_);
    std::string why;
    location_ = testing::FreshDatabase(GetParam(), dir_.string(), &why);
    if (location_.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
  std::string location_;
};

// Transactions of concurrent handlers are committed together; one that fails (its own
// exception, a broken constraint) fails alone: the others are committed, it is not, and
// its caller gets its own error.
TEST_P(GroupCommitTest, OneFailingTransactionOfAGroupFailsAlone) {
  // One connection: while the first transaction holds it, the rest queue into one group.
  auto db = OpenDatabase(location_, 1);
  db->Run([](Transaction& tx) { tx.Exec("CREATE TABLE t (k TEXT PRIMARY KEY, v BIGINT NOT NULL)"); });

  constexpr int kCount = 12;
  const int throws = 4, duplicate = 7;  // the key duplicate inserts is taken by transaction 0
  net::io_context loop(1);
  std::vector<std::string> outcome(kCount);
  int done = 0;
  for (int i = 0; i < kCount; ++i) {
    StartFiber(loop.get_executor(), [&, i] {
      try {
        db->Run([&](Transaction& tx) {
          if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          tx.Exec("INSERT INTO t (k, v) VALUES ($1, $2)", {i == duplicate ? std::string("k0") : "k" + std::to_string(i),
                                                            std::int64_t{i}});
          if (i == throws) throw std::runtime_error("refused by the handler");
        });
        outcome[static_cast<std::size_t>(i)] = "committed";
      } catch (const DatabaseError&) {
        outcome[static_cast<std::size_t>(i)] = "database error";
      } catch (const std::runtime_error& e) {
        outcome[static_cast<std::size_t>(i)] = e.what();
      }
      ++done;
    });
  }
  RunUntil(loop, [&] { return done == kCount; });

  std::vector<std::string> keys;
  db->Run([&](Transaction& tx) {
    keys.clear();
    for (const auto& row : tx.Query("SELECT k, v FROM t ORDER BY v")) keys.push_back(*row[0]);
  });
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    const auto& o = outcome[static_cast<std::size_t>(i)];
    if (i == throws) EXPECT_EQ(o, "refused by the handler");
    else if (i == duplicate) EXPECT_EQ(o, "database error");
    else EXPECT_EQ(o, "committed") << i;
    if (i != throws && i != duplicate) expected.push_back("k" + std::to_string(i));
  }
  EXPECT_EQ(keys, expected);
}

// A statement's failure fails its whole transaction wherever it is found (a store may
// send statements on without waiting for their answers): at the next statement, at the
// commit, or after the handler's own exception. Nothing of that transaction stays, and the
// connection serves the next one; a statement read back sees those sent before it.
TEST_P(GroupCommitTest, AFailedStatementFailsItsWholeTransactionAndTheConnectionServesTheNext) {
  auto db = OpenDatabase(location_, 1);  // one connection: every case runs on it
  db->Run([](Transaction& tx) {
    tx.Exec("CREATE TABLE t (k TEXT PRIMARY KEY, v BIGINT NOT NULL)");
    tx.Exec("INSERT INTO t (k, v) VALUES ('taken', 0)");
  });
  const std::string insert = "INSERT INTO t (k, v) VALUES ($1, $2)";
  const std::string later = "SELECT k FROM later WHERE k = $1";  // its table is made at the end
  struct Case {
    const char* name;
    std::function<void(Transaction&)> work;
    const char* error;  // "database" or the handler's own message
  };
  const std::vector<Case> cases = {
      {"a duplicate, then a read",
       [&](Transaction& tx) {
         tx.Exec(insert, {std::string("a"), std::int64_t{1}});
         tx.Exec(insert, {std::string("taken"), std::int64_t{1}});
         tx.Query("SELECT v FROM t WHERE k = 'a'");
       },
       "database"},
      {"a duplicate as the last statement",
       [&](Transaction& tx) {
         tx.Exec(insert, {std::string("b"), std::int64_t{1}});
         tx.Exec(insert, {std::string("taken"), std::int64_t{1}});
       },
       "database"},
      {"a statement that cannot be prepared",
       [&](Transaction& tx) {
         tx.Exec(insert, {std::string("c"), std::int64_t{1}});
         tx.Query(later, {std::string("x")});
       },
       "database"},
      {"a syntax error", [&](Transaction& tx) { tx.Query("SELECT nothing FROM t WHERE"); }, "database"},
      {"the handler's exception after a write",
       [&](Transaction& tx) {
         tx.Exec(insert, {std::string("d"), std::int64_t{1}});
         throw std::runtime_error("refused by the handler");
       },
       "refused by the handler"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      db->Run(c.work);
    } catch (const DatabaseError&) {
      error = "database";
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    std::vector<std::string> read;
    db->Run([&](Transaction& tx) {
      tx.Exec(insert, {std::string(c.name), std::int64_t{2}});
      read.clear();
      for (const auto& row : tx.Query("SELECT k FROM t WHERE v > 0 ORDER BY k")) read.push_back(*row[0]);
      tx.Exec("DELETE FROM t WHERE k = $1", {std::string(c.name)});
    });
    EXPECT_EQ(read, std::vector<std::string>{c.name}) << c.name;
  }
  // The statement that failed is taken as new once it can run.
  std::vector<SqlRow> rows;
  db->Run([&](Transaction& tx) {
    tx.Exec("CREATE TABLE later (k TEXT PRIMARY KEY)");
    tx.Exec("INSERT INTO later (k) VALUES ('x')");
    rows = tx.Query(later, {std::string("x")});
  });
  EXPECT_EQ(rows.size(), 1u);
}

// PostgreSQL closes the store's connections (a restart, an operator's kill): the next
// transactions, one alone and a group from handlers, connect again and are committed.
TEST(PostgresConnectionTest, TransactionsAfterTheServerClosedTheConnectionsConnectAgain) {
  std::string why;
  const std::string location = testing::FreshDatabase(Backend::Postgres, "", &why);
  if (location.empty()) GTEST_SKIP() << why;
  auto db = OpenDatabase(location, 2);
  auto other = OpenDatabase(location, 1);
  db->Run([](Transaction& tx) { tx.Exec("CREATE TABLE t (k TEXT PRIMARY KEY)"); });
  // Closes the connections of `db` and waits until they are gone.
  auto closeTheirs = [&] {
    const std::string theirs = "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()";
    other->Run([&](Transaction& tx) { tx.Query("SELECT pg_terminate_backend(pid) " + theirs); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::int64_t left = 1;
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
      other->Run([&](Transaction& tx) { left = AsInt(tx.Query("SELECT COUNT(*) " + theirs).at(0)[0]); });
      if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(left, 0);
  };
  closeTheirs();
  db->Run([](Transaction& tx) { tx.Exec("INSERT INTO t (k) VALUES ('alone')"); });

  closeTheirs();
  constexpr int kCount = 8;
  net::io_context loop(1);
  int committed = 0, done = 0;
  for (int i = 0; i < kCount; ++i) {
    StartFiber(loop.get_executor(), [&, i] {
      try {
        db->Run([&](Transaction& tx) { tx.Exec("INSERT INTO t (k) VALUES ($1)", {"handler" + std::to_string(i)}); });
        ++committed;
      } catch (const DatabaseError&) {
      }
      ++done;
    });
  }
  RunUntil(loop, [&] { return done == kCount; });
  EXPECT_EQ(committed, kCount);
  std::int64_t rows = 0;
  db->Run([&](Transaction& tx) { rows = AsInt(tx.Query("SELECT COUNT(*) FROM t").at(0)[0]); });
  EXPECT_EQ(rows, kCount + 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, GroupCommitTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return testing::BackendName(info.param); });

}  // namespace
}  // namespace jollop::gameserver
