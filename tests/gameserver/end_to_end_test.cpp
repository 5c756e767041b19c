// The game's real network manager and server controller against a real jollop-server
// process on loopback, once on SQLite and once on PostgreSQL.
#include "support/end_to_end_fixture.h"

namespace jollop::server {
namespace {

using namespace std::chrono_literals;
using jollop::testing::Backend;
using jollop::testing::ServerProcess;

TEST_P(EndToEnd, FirstSyncUploadsTheProfileAndAFreshInstallAdoptsTheServersCopy) {
  ASSERT_TRUE(Sync()) << server->Log();
  const std::string user = profile->UserId();
  EXPECT_EQ(user.size(), 24u);
  EXPECT_EQ(codes, std::vector<std::string>{"1005"});  // the upload's answer
  Grant(user, 277, 0);  // 777 coins on the server
  profile->SetAdsCount(9);
  profile->SetVersion(20);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(profile->UserId(), user);  // the same device keeps its user
  EXPECT_EQ(profile->Coin(), 777);     // the server's balance

  // The game's data is wiped on this device: it starts again from the shipped profile.
  files = std::make_unique<platform::desktop::LocalFileStore>(std::filesystem::path(dir.path()) / "reinstall");
  platform::Services s = platform::Current();
  s.files = files.get();
  platform::SetCurrent(s);
  profile = &Start().MainProfile();
  ASSERT_EQ(profile->Coin(), 500);
  ASSERT_TRUE(Sync());
  profile = &data::GameData::Instance().MainProfile();
  EXPECT_EQ(profile->UserId(), user);
  EXPECT_EQ(profile->AdsCount(), 9);  // the server's newer copy won
  EXPECT_EQ(profile->Coin(), 777);
  EXPECT_GE(profile->Version(), 21);
}

TEST_P(EndToEnd, ACoveredCashOutIsQueuedAndDebitedOnceEvenWhenSentTwice) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 13750);
  ASSERT_EQ(ServerCents(user), 15000);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");
  // A repeat (the same request id, as after a lost answer): answered again, paid once.
  CashOutData repeat;
  repeat.UserId = user;
  repeat.CashOutType = 3;
  repeat.Email = "anna@example.com";
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    repeat.RequestId = store.ListCashOuts("pending").at(0).requestId;
  });
  const auto again = std::get<ResultCode>(Msg::Parse(RawJob(repeat)));
  EXPECT_EQ(again.Code, "1005");
  EXPECT_EQ(again.RequestId, repeat.RequestId);
  EXPECT_EQ(ServerCents(user), 5000);
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    const auto queue = store.ListCashOuts("pending");
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].userId, user);
    EXPECT_EQ(queue[0].dollarCents, 10000);
    EXPECT_EQ(queue[0].email, "anna@example.com");
  });
  const auto check = Ledger();
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_EQ(check.duplicateDebits, 0);

  // The operator works the queue through the command line.
  auto list = server->Command({"cashouts", "list", "--status", "pending"});
  ASSERT_EQ(list.exitCode, 0) << server->Log();
  const auto listed = nlohmann::json::parse(list.output);
  ASSERT_EQ(listed.size(), 1u);
  const std::string id = std::to_string(listed[0]["id"].get<long long>());
  EXPECT_EQ(server->Command({"cashouts", "reject", id}).exitCode, 0);
  EXPECT_EQ(ServerCents(user), 15000);  // the amount went back
  EXPECT_EQ(server->Command({"cashouts", "approve", id}).exitCode, 1);  // no longer pending
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(EndToEnd, ACashOutTheLedgerCannotCoverFailsAndChangesNothing) {
  ASSERT_TRUE(Sync());  // 12.5 dollars and 500 coins on the server
  const std::string user = profile->UserId();
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1006");
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1006");  // gift card 0 costs 10000 coins
  EXPECT_EQ(ServerCents(user), 1250);
  EXPECT_FLOAT_EQ(profile->Dollar(), 12.5f);
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) { EXPECT_TRUE(store.ListCashOuts("").empty()); });
}

TEST_P(EndToEnd, WrongKeysForeignOrUnknownTokensAndBadBodiesAreRefusedWithoutHarm) {
  NetManager::key = "Wrong-Signing-Key";
  bool called = false;
  controller->SynchroUserData([&called] { called = true; });
  EXPECT_EQ(NextCode(), "1003");
  EXPECT_FALSE(called);
  EXPECT_FALSE(net->token.has_value());

  NetManager::key = jollop::testing::kTestSigningKey;
  ASSERT_TRUE(Sync());
  UserData foreign;
  foreign.UserId = "someone-else";
  foreign.Version = 1000;
  net->SendMessage(foreign);
  EXPECT_EQ(NextCode(), "1003");

  // Raw posts with the valid token: a body that is not JSON, an unknown name, a member of
  // the wrong type, an oversized body; and one without any token.
  struct Case {
    std::string body;
    bool withToken;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"this is not json", true, "1002"},
      {R"({"name":"Unknown"})", true, "1004"},
      {R"({"name":"CashOutData","UserId":"x","CashOutType":"three"})", true, "1002"},
      {std::string(2 << 20, 'x'), true, "1001"},  // HTTP 413 from the server
      {R"({"name":"ResultCode","Code":"1005"})", false, "1003"},
  };
  for (const auto& c : cases) {
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + "/metrix/knife";
    request.body = c.body;
    request.timeoutSeconds = 30;
    if (c.withToken) request.headers = {{"Token", *net->token}};
    bool answered = false;
    web->Send(request, [&](const platform::WebResponse& response) {
      net->HandleResponse(response);
      answered = true;
    });
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    EXPECT_EQ(codes.back(), c.expected) << c.body.substr(0, 60);
  }
  // The server is still serving, and its log holds neither the key nor a token.
  EXPECT_TRUE(Sync());
  const std::string log = server->Log();
  EXPECT_NE(log.find("job_refused"), std::string::npos);
  EXPECT_EQ(log.find(jollop::testing::kTestSigningKey), std::string::npos);
  EXPECT_EQ(log.find(*net->token), std::string::npos);
}

TEST_P(EndToEnd, AnExpiredAccessTokenIsRefused) {
  // Long enough that a loaded machine signs in and uploads within it; the wait after the
  // sync only has to pass it.
  RestartServer(R"({"tokenLifetimeSeconds": 3})");
  ASSERT_TRUE(Sync());
  std::this_thread::sleep_for(3100ms);  // past the token's lifetime
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1003");
}

TEST_P(EndToEnd, CashOutsPerUserAreRateLimited) {
  RestartServer(R"({"rateLimits": {"cashOutsPerUserPerHour": 2}})");
  ASSERT_TRUE(Sync());
  Grant(profile->UserId(), 0, 98750);
  EXPECT_EQ(CashOut(3, "a@example.com"), "1005");
  EXPECT_EQ(CashOut(3, "b@example.com"), "1005");
  EXPECT_EQ(CashOut(3, "c@example.com"), "1007");
  EXPECT_EQ(ServerCents(profile->UserId()), 80000);
}

TEST_P(EndToEnd, TheOperatorRollsABadUploadBack) {
  profile->SetAdsCount(5);
  ASSERT_TRUE(Sync());
  profile->SetAdsCount(0);  // a bad upload
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  auto history = server->Command({"users", "history", user});
  ASSERT_EQ(history.exitCode, 0);
  const auto entries = nlohmann::json::parse(history.output)["versions"];
  ASSERT_EQ(entries.size(), 2u);
  const std::string good = std::to_string(entries[1]["id"].get<long long>());
  ASSERT_EQ(server->Command({"users", "rollback", user, good}).exitCode, 0);
  // The restored copy carries a version above the device's, so the device adopts it.
  profile->SetVersion(0);
  ASSERT_TRUE(Sync());
  profile = &data::GameData::Instance().MainProfile();
  EXPECT_EQ(profile->AdsCount(), 5);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(EndToEnd, AKilledServerLosesNoAcceptedCashOutAndPaysNoneTwice) {
  ASSERT_TRUE(Sync());
  Grant(profile->UserId(), 0, 10000000 - 1250);
  RestartServer(R"({"rateLimits": {"cashOutsPerUserPerHour": 0}})");
  const std::string token = *net->token;
  constexpr int kRequests = 60;
  std::vector<std::string> answers(kRequests);
  auto send = [&](int i) {
    CashOutData cash;
    cash.UserId = profile->UserId();
    cash.CashOutType = 3;
    cash.Email = "p" + std::to_string(i) + "@example.com";
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + "/metrix/knife";
    request.body = Msg::Write(cash);
    request.headers = {{"Token", token}};
    request.timeoutSeconds = 30;
    web->Send(request, [&answers, i](const platform::WebResponse& r) {
      answers[i] = r.ok() ? std::get<ResultCode>(Msg::Parse(r.body)).Code.value_or("") : "failed: " + r.error;
    });
  };
  for (int i = 0; i < kRequests; ++i) send(i);
  // Kill the server once some have been answered, while others are in flight.
  RunUntil([&] { return std::count(answers.begin(), answers.end(), "1005") >= 5; });
  server->Kill();
  Idle();
  server->Start();
  std::vector<std::string> before = answers;
  // The player asks again for every request (a first try may meet a connection the
  // crash left dead, which the game reports as "1000"), and keeps asking for the ones not
  // yet answered until all are, however long a loaded machine takes; the deadline only
  // ends a server that never answers.
  const auto deadline = std::chrono::steady_clock::now() + 180s;
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    for (int i = 0; i < kRequests; ++i)
      if (round == 0 || answers[i] != "1005") send(i);
    ASSERT_TRUE(Idle());
    if (std::count(answers.begin(), answers.end(), "1005") == kRequests) break;
  }
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(answers[i], "1005") << i;
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    const auto all = store.ListCashOuts("");
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kRequests));  // every accepted one kept, none twice
  });
  EXPECT_EQ(ServerCents(profile->UserId()), 10000000 - kRequests * 10000);
  const auto check = Ledger();
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_EQ(check.duplicateDebits, 0);
  EXPECT_EQ(check.undebitedCashOuts, 0);
  EXPECT_GE(std::count(before.begin(), before.end(), "1005"), 5);
}

INSTANTIATE_TEST_SUITE_P(Stores, EndToEnd, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return jollop::testing::BackendName(info.param); });

}  // namespace
}  // namespace jollop::server
