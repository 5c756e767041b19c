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

class OperatorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("jollop-operator-" + std::to_string(getpid()));
    fs::create_directories(dir);
    database = (dir / "server.sqlite").string();
    server = std::make_unique<ServerProcess>(ServerProcess::Options{"sqlite:" + database, dir / "server", "{}", true});
  }
  void TearDown() override {
    server.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  std::int64_t Version() {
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
  Sql("DELETE FROM schema_migrations WHERE version = " + std::to_string(current));
  const auto listed = server->Command({"cashouts", "list"});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_NE(server->Log().find("run 'jollop-server migrate' first"), std::string::npos) << server->Log();
  EXPECT_EQ(Version(), current - 1);
  // Brought up to date, the same command reads.
  Sql("INSERT INTO schema_migrations (version, applied_at) VALUES (" + std::to_string(current) + ", 0)");
  const auto fine = server->Command({"cashouts", "list"});
  EXPECT_EQ(fine.exitCode, 0);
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
  EXPECT_THROW(server->Start(), std::runtime_error);
}

TEST_F(OperatorCommands, AnUnknownStatusIsRefused) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
  EXPECT_EQ(server->Command({"cashouts", "list", "--status", "payed"}).exitCode, 2);
  EXPECT_EQ(server->Command({"cashouts", "list", "--status", "paid"}).exitCode, 0);
}

TEST_F(OperatorCommands, EveryApprovalAndRejectionIsAuditedWithWhoAndTheStates) {
  ASSERT_EQ(server->Command({"migrate"}).exitCode, 0);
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
  ASSERT_EQ(entries.size(), 2u) << listed.output;
  struct Expected {
    const char* actor;
    const char* action;
    const char* subject;
    const char* after;
  };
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

TEST_F(OperatorCommands, ABackupIsTakenWhileServingIsPrivateAndNeverOverwrites) {
  server->Start();
  Sql("INSERT INTO users (user_id, device_id, game_id, created_at) VALUES ('u1', 'd1', 'g', 0);"
      "INSERT INTO cashouts (user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, status, "
      "created_at) VALUES ('u1', 3, 'a@example.com', 1, 'g', 10000, 0, 'pending', 0)");
  const std::string dest = (dir / "backup.sqlite").string();
  ASSERT_EQ(server->Command({"backup", dest}).exitCode, 0) << server->Log();
  struct stat st {};
  ASSERT_EQ(stat(dest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto copy = server->Command({"cashouts", "list", "--database", "sqlite:" + dest});
  ASSERT_EQ(copy.exitCode, 0);
  EXPECT_NE(copy.output.find("a@example.com"), std::string::npos) << copy.output;
  EXPECT_EQ(server->Command({"backup", dest}).exitCode, 1);
  EXPECT_EQ(server->Command({"backup", dest, "--database", "host=db dbname=jollop"}).exitCode, 2);
}

}  // namespace
}  // namespace jollop::gameserver
