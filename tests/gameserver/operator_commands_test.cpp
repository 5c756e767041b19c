// The operator's commands against the store: reading commands never change it, and no
// command works on a schema newer than the binary knows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "storage/database.h"
#include "support/server_process.h"

namespace jollop::gameserver {
namespace {

namespace fs = std::filesystem;
using jollop::testing::ServerProcess;

// Runs the server binary's subcommands against a throwaway SQLite file and checks exit codes,
// printed JSON, the log and what the file holds afterwards. SetUp only names the paths; the
// database file comes into being when a test runs migrate or starts the server, so one of these
// must come before rows are seeded. Sql and Scalar then write and read that file through short
// connections of their own, beside the server, so each check sees what was really stored.
class OperatorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so TearDown has to empty it before the next SetUp.
    dir = fs::temp_directory_path() / ("jollop-operator-" + std::to_string(getpid()));
    fs::create_directories(dir);
    database = (dir / "server.sqlite").string();
    server = std::make_unique<ServerProcess>(ServerProcess::Options{"sqlite:" + database, dir / "server", "{}", true});
  }
  void TearDown() override {
    // The process object goes first, because its work directory and database lie inside the
    // directory removed next. With an error code, remove_all does not throw, so a failed cleanup
    // does not fail the test.
    server.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT here leaves only this helper; the calling test goes on. Opening also creates a
    // missing file, so calling this before migrate would leave a database without tables.
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // One call runs several statements separated by semicolons and stops at the first error.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // The first column of the first row, as text ("" when there is none).
  std::string Scalar(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    // EXPECT, because ASSERT needs a function that returns void.
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_text(stmt, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The column's text belongs to the statement, so it is copied into the result before this.
    // Finalizing the null statement left by a failed prepare does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
  }
  std::int64_t Version() {
    // Opened read-only, so that looking at the version cannot change the store under test.
    auto db = OpenDatabase("sqlite:" + database, 1, /*readOnly=*/true);
    return SchemaVersion(*db);
  }

  fs::path dir;
  std::string database;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(OperatorCommands, ReadingCommandsNeitherCreateNorMigrateTheStore) {
  // No database yet: nothing is created.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"cashouts", "list"}, {"users", "history", "someone"}, {"ledger", "check"}}) {
    EXPECT_EQ(server->Command(command).exitCode, 1) << command[0];
    EXPECT_FALSE(fs::exists(database)) << command[0] << " created the database";
  }
  // An older schema is named, and left as it is.
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  const std::int64_t current = Version();
  // Removing only the newest row makes the schema look one version older while its tables stay
  // current. That is why putting the row back is enough to bring it up to date.
  Sql("DELETE FROM schema_migrations WHERE version = " + std::to_string(current));
  const auto listed = server->Command({"cashouts", "list"});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_NE(server->Log().find("run 'jollop-server migrate' first"), std::string::npos) << server->Log();
  // Still one less than before: the refused list did not migrate on its own.
  EXPECT_EQ(Version(), current - 1);
  // Brought up to date, the same command reads.
  Sql("INSERT INTO schema_migrations (version, applied_at) VALUES (" + std::to_string(current) + ", 0)");
  const auto fine = server->Command({"cashouts", "list"});
  EXPECT_EQ(fine.exitCode, 0);
  // An empty store prints an empty JSON array, so a script reading the output can parse it.
  EXPECT_EQ(fine.output, "[]\n");
}

TEST_F(OperatorCommands, ASchemaNewerThanTheBinaryIsRefusedByEveryCommandAndTheServer) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  Sql("INSERT INTO schema_migrations (version, applied_at) VALUES (999, 0)");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"cashouts", "list"}, {"cashouts", "approve", "1"}, {"ledger", "check"}, {"migrate"}}) {
    EXPECT_EQ(server->Command(command).exitCode, 1) << command[0];
  }
  EXPECT_NE(server->Log().find("newer than this binary"), std::string::npos) << server->Log();
  // The server itself must refuse as well; Start reports a server that did not come up by
  // throwing.
  EXPECT_THROW(server->Start(), std::runtime_error);
}

TEST_F(OperatorCommands, AnUnknownStatusIsRefused) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  // Exit code 2 marks a wrong argument, 1 a command that could not be carried out. Without the
  // check a misspelled status would look like an empty list.
  EXPECT_EQ(server->Command({"cashouts", "list", "--status", "payed"}).exitCode, 2);
  EXPECT_EQ(server->Command({"cashouts", "list", "--status", "paid"}).exitCode, 0);
}

TEST_F(OperatorCommands, EveryApprovalAndRejectionIsAuditedWithWhoAndTheStates) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  // The new table numbers the two cash-outs 1 and 2, the ids the commands below use. The user_data
  // row is there to take the refund of the rejected one.
  Sql("INSERT INTO users (user_id, device_id, game_id, created_at) VALUES ('u1', 'd1', 'g', 0);"
      "INSERT INTO user_data (user_id, version, coin, dollar_cents, ads, updated_at) VALUES ('u1', 0, 0, 0, 0, 0);"
      "INSERT INTO cashouts (user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, status, "
      "created_at) VALUES ('u1', 3, 'a@example.com', 1, 'g', 10000, 0, 'pending', 0), "
      "('u1', 3, 'a@example.com', 2, 'g', 10000, 0, 'pending', 0)");
  EXPECT_EQ(server->Command({"cashouts", "approve", "1", "--operator", "alice"}).exitCode, 0);
  EXPECT_EQ(server->Command({"cashouts", "reject", "2", "--operator", "bob"}).exitCode, 0);
  EXPECT_EQ(server->Command({"cashouts", "approve", "2", "--operator", "mallory"}).exitCode, 1);  // not pending
  const auto listed = server->Command({"audit", "list"});
  ASSERT_EQ(listed.exitCode, 0);
  const auto entries = nlohmann::json::parse(listed.output);
  // Three commands but two entries: the refused approval leaves no audit row.
  ASSERT_EQ(entries.size(), 2u) << listed.output;
  struct Expected {
    const char* actor;
    const char* action;
    const char* subject;
    const char* after;
  };
  // The list is newest first, so bob's rejection, which ran second, is entry 0.
  const Expected expected[] = {{"bob", "cashout.reject", "cashout 2", "rejected"},
                               {"alice", "cashout.approve", "cashout 1", "paid"}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i]["actor"], expected[i].actor);
    EXPECT_EQ(entries[i]["action"], expected[i].action);
    EXPECT_EQ(entries[i]["subject"], expected[i].subject);
    EXPECT_EQ(entries[i]["before"], "pending");
    EXPECT_EQ(entries[i]["after"], expected[i].after);
    EXPECT_GT(entries[i]["at"].get<std::int64_t>(), 0);
  }
}

TEST_F(OperatorCommands, AnActionAndItsAuditRowAreKeptOrLostTogether) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  Sql("INSERT INTO users (user_id, device_id, game_id, created_at) VALUES ('u1', 'd1', 'g', 0);"
      "INSERT INTO user_data (user_id, version, coin, dollar_cents, ads, game_data, updated_at) "
      "VALUES ('u1', 3, 100, 20000, 0, 'new', 0);"
      "INSERT INTO user_data_history (user_id, version, coin, dollar_cents, ads, game_data, source, created_at) "
      "VALUES ('u1', 1, 0, 0, 0, 'old', 'upload', 0);"
      "INSERT INTO cashouts (user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, status, "
      "created_at) VALUES ('u1', 3, 'a@example.com', 1, 'g', 10000, 0, 'pending', 0), "
      "('u1', 3, 'a@example.com', 2, 'g', 10000, 0, 'pending', 0)");
  // Each case runs twice: first with the audit insert blocked, when effect must still give before,
  // then unblocked, when it must give after.
  struct Case {
    std::vector<std::string> command;
    const char* action;
    const char* effect;  // a query of what the action changes
    const char* before;
    const char* after;
  };
  // The order counts, since the cases share one store. The rollback names history row 1 and brings
  // back its game data, but as a new version: 3 becomes 4, not 1.
  const Case cases[] = {
      {{"cashouts", "approve", "1"}, "cashout.approve", "SELECT status FROM cashouts WHERE id = 1", "pending", "paid"},
      {{"cashouts", "reject", "2"}, "cashout.reject",
       "SELECT status || ' ' || (SELECT COUNT(*) FROM ledger WHERE kind = 'refund') FROM cashouts WHERE id = 2",
       "pending 0", "rejected 1"},
      // After the refund of cash-out 2: 30000 cents.
      {{"ledger", "adjust", "u1", "5", "0", "bonus"}, "ledger.adjust", "SELECT coin FROM user_data", "100", "105"},
      {{"users", "rollback", "u1", "1"}, "users.rollback", "SELECT version || ' ' || game_data FROM user_data",
       "3 new", "4 old"},
  };
  // The audit row cannot be written: the action is undone with it.
  Sql("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'audit refused'); END");
  // The trigger aborts any insert into audit_log, so each command fails at that step. The
  // rejection's query also counts refund entries, so a refund left behind would show as "pending
  // 1".
  for (const Case& c : cases) {
    EXPECT_EQ(server->Command(c.command).exitCode, 1) << c.action;
    EXPECT_EQ(Scalar(c.effect), c.before) << c.action << " happened without its audit row";
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_log"), "0");
  // Written: each action with exactly its own row.
  Sql("DROP TRIGGER refuse_audit");
  int rows = 0;
  for (const Case& c : cases) {
    std::vector<std::string> command = c.command;
    command.insert(command.end(), {"--operator", "carol"});
    EXPECT_EQ(server->Command(command).exitCode, 0) << c.action;
    EXPECT_EQ(Scalar(c.effect), c.after) << c.action;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_log"), std::to_string(++rows)) << c.action;
    // Scalar reads only the first row, which in this order is the newest entry.
    EXPECT_EQ(Scalar("SELECT action || ' ' || actor FROM audit_log ORDER BY id DESC"), std::string(c.action) + " carol");
  }
  // 5 coins are added to 100. The cents are the seeded 20000 plus the 10000 refunded, and an
  // adjustment of 0 leaves them alone.
  EXPECT_EQ(Scalar("SELECT before_state || ' -> ' || after_state FROM audit_log WHERE action = 'ledger.adjust'"),
            "100 coins, 30000 cents -> 105 coins, 30000 cents");
  // The before state names the restored version 1, not version 3, which was live until then.
  EXPECT_EQ(Scalar("SELECT before_state || ' -> ' || after_state FROM audit_log WHERE action = 'users.rollback'"),
            "version 1 -> version 4");
}

TEST_F(OperatorCommands, ABackupIsTakenWhileServingIsPrivateAndNeverOverwrites) {
  // No migrate is needed here: starting the server sets up the schema the inserts rely on.
  server->Start();
  Sql("INSERT INTO users (user_id, device_id, game_id, created_at) VALUES ('u1', 'd1', 'g', 0);"
      "INSERT INTO cashouts (user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, status, "
      "created_at) VALUES ('u1', 3, 'a@example.com', 1, 'g', 10000, 0, 'pending', 0)");
  const std::string dest = (dir / "backup.sqlite").string();
  ASSERT_EQ(server->Command({"backup", dest}).exitCode, 0) << server->Log();
  struct stat st {};
  ASSERT_EQ(stat(dest.c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read the copy, as it holds players'
  // email addresses.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Reading the copy through the binary shows that it is a usable database with a current schema,
  // not just a file.
  const auto copy = server->Command({"cashouts", "list", "--database", "sqlite:" + dest});
  ASSERT_EQ(copy.exitCode, 0);
  EXPECT_NE(copy.output.find("a@example.com"), std::string::npos) << copy.output;
  EXPECT_EQ(server->Command({"backup", dest}).exitCode, 1);
  // The destination exists here too, yet the code is 2 and not 1: a PostgreSQL database is refused
  // as a wrong argument before the file matters.
  EXPECT_EQ(server->Command({"backup", dest, "--database", "host=db dbname=jollop"}).exitCode, 2);
}

}  // namespace
}  // namespace jollop::gameserver
