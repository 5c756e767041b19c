// Attacks on the money with a valid client, against a real jollop-server on SQLite and on
// PostgreSQL: the server keeps the balances, so no upload, replay or race creates coins
// or dollars, and every payout and refund is one ledger entry.
#include <future>

#include "earnings.h"
#include "server/earnings_queue.h"
#include "support/end_to_end_fixture.h"

namespace jollop::server {
namespace {

constexpr const char* kReceiptKey = "receipt-key-for-tests";

class Money : public EndToEnd {
 protected:
  // The game's upload of its profile with another dollar balance, as a cheating client
  // would build it.
  UserData Upload(float dollars, int coins = 500) {
    UserData upload;
    upload.UserId = profile->UserId();
    upload.Version = profile->Version();
    upload.Coin = coins;
    upload.Dollar = dollars;
    upload.GameData = data::GameData::Instance().ReadStorageJson();
    return upload;
  }
  CashOutData Request(int type, const std::string& email, const std::string& id) {
    CashOutData cash;
    cash.UserId = profile->UserId();
    cash.CashOutType = type;
    cash.Email = email;
    if (!id.empty()) cash.RequestId = id;
    return cash;
  }
  std::size_t Queued() {
    std::size_t n = 0;
    WithStore([&](gameserver::GameStore& store, gameserver::Database&) { n = store.ListCashOuts("pending").size(); });
    return n;
  }
  std::string Earnings(const nlohmann::json& records) {
    EarningsData e;
    e.UserId = profile->UserId();
    e.Earnings = records.dump();
    return RawJob(e);
  }
};

TEST_P(Money, AnUploadedBalanceIsNeverCreditedAndTheGameTakesTheServersBack) {
  profile->SetDollar(1000);  // the cheat: a new device claims $1000
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  EXPECT_EQ(ServerCents(user), 1250);
  for (const char* email : {"a@example.com", "b@example.com", "c@example.com"})
    EXPECT_EQ(CashOut(3, email), "1006");
  EXPECT_EQ(Queued(), 0u);
  // The sync's answers gave the game the server's balance, with a notice.
  EXPECT_FLOAT_EQ(profile->Dollar(), 12.5f);
  EXPECT_EQ(host.toasts.back(), ServerController::BalanceNotice(500, 12.5f));
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, AReplayedUploadAfterACashOutGivesNoMoneyBack) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 13750);  // $150
  const UserData before = Upload(150);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");
  EXPECT_EQ(ServerCents(user), 5000);
  EXPECT_EQ(CodeOf(RawJob(before)), "1005");  // the game data is taken, the balance is not
  EXPECT_EQ(ServerCents(user), 5000);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1006");
  EXPECT_EQ(Queued(), 1u);
}

TEST_P(Money, ParallelUploadsAndCashOutsPayAtMostTheRealBalance) {
  RestartServer(R"({"rateLimits": {"cashOutsPerUserPerHour": 0}})");
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 13750);  // $150: one $100 cash-out
  constexpr int kRequests = 20;
  std::vector<std::string> answers(kRequests);
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    platform::WebRequest request;
    request.method = platform::WebRequest::Method::Post;
    request.url = server->BaseUrl() + "/metrix/knife";
    request.body = i % 2 ? Msg::Write(Upload(1000)) : Msg::Write(Request(3, "p@example.com", "req-" + std::to_string(i)));
    request.headers = {{"Token", *net->token}};
    request.timeoutSeconds = 30;
    web->Send(request, [&answers, &answered, i](const platform::WebResponse& r) {
      answers[i] = r.ok() ? CodeOf(r.body) : "failed";
      ++answered;
    });
  }
  ASSERT_TRUE(RunUntil([&] { return answered == kRequests; }));
  int paid = 0;
  for (int i = 0; i < kRequests; i += 2) paid += answers[i] == "1005";
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(ServerCents(user), 5000);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, ARollbackAcrossACashOutCreatesNoMoney) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 13750);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");
  const auto history = nlohmann::json::parse(server->Command({"users", "history", user}).output);
  const auto& versions = history["versions"];
  ASSERT_EQ(versions.size(), 1u);
  // The history shows the money beside the versions: the cash-out and its debit.
  ASSERT_EQ(history["cashouts"].size(), 1u);
  EXPECT_EQ(history["ledger"][0]["kind"], "cashout");
  EXPECT_EQ(history["ledger"][0]["dollars"], -100.0);
  const std::string first = std::to_string(versions[0]["id"].get<long long>());
  ASSERT_EQ(server->Command({"users", "rollback", user, first}).exitCode, 0);
  EXPECT_EQ(ServerCents(user), 5000);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1006");
  ASSERT_TRUE(Sync());
  EXPECT_FLOAT_EQ(profile->Dollar(), 50);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, ARejectedCashOutsRefundReachesTheGameAndSurvivesItsNextSync) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 13750);
  ASSERT_TRUE(Sync());
  ASSERT_FLOAT_EQ(profile->Dollar(), 150);
  EXPECT_EQ(CashOut(3, "anna@example.com"), "1005");
  profile->SetDollar(50);  // the cash-out screen's debit on the success
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    ASSERT_TRUE(store.Reject(store.ListCashOuts("pending").at(0).id, 0, "operator"));
  });
  EXPECT_EQ(ServerCents(user), 15000);
  for (int sync = 0; sync < 2; ++sync) {
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Idle());
    EXPECT_FLOAT_EQ(profile->Dollar(), 150) << sync;
    EXPECT_EQ(ServerCents(user), 15000) << sync;
  }
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, TwoGiftCardsToOneAddressAreTwoDebitsAndTwoRequests) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 19500, 0);  // 20000 coins: two cards of 10000
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1005");
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1005");
  EXPECT_EQ(Queued(), 2u);
  EXPECT_EQ(ServerCoins(user), 0);
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1006");
  // A rejected request does not block the next one for the same card and address.
  WithStore([&](gameserver::GameStore& store, gameserver::Database&) {
    ASSERT_TRUE(store.Reject(store.ListCashOuts("pending").at(0).id, 0, "operator"));
  });
  EXPECT_EQ(CashOut(0, "anna@example.com"), "1005");
  EXPECT_EQ(Queued(), 2u);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, ARequestIdIsPaidOnceAndARequestWithoutOneRepeatsOnlyWithinTheWindow) {
  // A window wide enough that two requests in a row fall inside it on a loaded machine.
  RestartServer(R"({"cashOutRepeatWindowSeconds": 8, "rateLimits": {"cashOutsPerUserPerHour": 0}})");
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  Grant(user, 0, 100000 - 1250);  // $1000
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(CodeOf(RawJob(Request(3, "anna@example.com", "retry-1"))), "1005");
  EXPECT_EQ(ServerCents(user), 90000);
  // The same id for another request is refused, and names nothing new.
  EXPECT_EQ(CodeOf(RawJob(Request(3, "other@example.com", "retry-1"))), "1002");
  // An older client's repeat right away is the same request; after the window, a new one.
  EXPECT_EQ(CodeOf(RawJob(Request(3, "old@example.com", ""))), "1005");
  EXPECT_EQ(CodeOf(RawJob(Request(3, "old@example.com", ""))), "1005");
  EXPECT_EQ(ServerCents(user), 80000);
  std::this_thread::sleep_for(9500ms);  // past the repeat window (kept in whole seconds)
  EXPECT_EQ(CodeOf(RawJob(Request(3, "old@example.com", ""))), "1005");
  EXPECT_EQ(ServerCents(user), 70000);
  EXPECT_EQ(Queued(), 3u);
}

TEST_P(Money, MoneyValuesOutsideTheirRangesAndTextsWithNulAreRefusedNamingTheMember) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  const std::string token = *net->token;
  struct Case {
    std::string body;
    std::string member;
  };
  const std::string head = R"({"name":"UserData","UserId":")" + user + R"(","Version":100,"Table":"jollop",)";
  const std::vector<Case> cases = {
      {head + R"("Coin":0,"Dollar":1e17})", "Dollar"},
      {head + R"("Coin":0,"Dollar":-1})", "Dollar"},
      {head + R"("Coin":0,"Dollar":12.345})", "Dollar"},
      {head + R"("Coin":0,"Dollar":100000.01})", "Dollar"},
      {head + R"("Coin":-5,"Dollar":1})", "Coin"},
      {head + R"("Coin":0,"Dollar":1,"UserName":"Anna\u0000Admin"})", "UserName"},
      {R"({"name":"CashOutData","UserId":")" + user + R"(","CashOutType":3,"Email":"a@example.com\u0000x"})", "Email"},
      {R"({"name":"EarningsData","UserId":")" + user + R"(","Earnings":"[{\"Id\":\"e1\",\"Kind\":\"level\",\"Coin\":99999999999}]"})",
       "Earnings[0].Coin"},
  };
  for (const auto& c : cases) {
    const auto answer = std::get<ResultCode>(Msg::Parse(RawPost("/metrix/knife", c.body, token)));
    EXPECT_EQ(answer.Code, "1002") << c.body;
    EXPECT_EQ(answer.Member, c.member) << c.body;
  }
  // A device id with a NUL is refused at the sign-in; it never reaches the other device's user.
  AuthRequest auth = net->BuildAuthRequest("");
  auth.DeviceId = *auth.DeviceId + std::string("\0suffix", 7);
  auth.Time = static_cast<std::int64_t>(std::time(nullptr));
  auth.Nonce = NetManager::RandomId();
  const std::string body = Msg::Write(auth);
  EXPECT_EQ(CodeOf(RawPost("/metrix/auth", body, NetManager::AuthToken(body, NetManager::key))), "1002");
  EXPECT_EQ(ServerCents(user), 1250);
  // The check still runs and finds nothing wrong: no stored value left its range.
  const auto check = server->Command({"ledger", "check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  // Entries near the integer range that an older server could write make the check report
  // the user, not fail (SQLite's SUM would stop at the overflow).
  WithStore([&](gameserver::GameStore&, gameserver::Database& db) {
    db.Run([&](gameserver::Transaction& tx) {
      for (int i = 0; i < 2; ++i)
        tx.Exec("INSERT INTO ledger (user_id, kind, dollar_cents_delta, coin_delta, dollar_cents_after, coin_after, "
                "created_at) VALUES ($1, 'sync', $2, 0, $2, 0, 0)",
                {user, std::int64_t{9000000000000000000}});
    });
  });
  const auto broken = server->Command({"ledger", "check"});
  EXPECT_EQ(broken.exitCode, 3) << broken.output;
  EXPECT_EQ(nlohmann::json::parse(broken.output)["mismatches"], 1);
}

TEST_P(Money, ACapturedAuthRequestCannotBeReplayed) {
  const auto signedBody = [](AuthRequest auth) {
    const std::string body = Msg::Write(auth);
    return std::make_pair(body, NetManager::AuthToken(body, NetManager::key));
  };
  for (const char* store : {"memory", "database"}) {
    RestartServer(std::string(R"({"authTimeWindowSeconds": 60, "authNonceStore": ")") + store + R"("})");
    AuthRequest auth = net->BuildAuthRequest("");
    auth.Time = static_cast<std::int64_t>(std::time(nullptr));
    auth.Nonce = NetManager::RandomId();
    const auto [body, signature] = signedBody(auth);
    EXPECT_TRUE(std::holds_alternative<UserData>(Msg::Parse(RawPost("/metrix/auth", body, signature)))) << store;
    EXPECT_EQ(CodeOf(RawPost("/metrix/auth", body, signature)), "1003") << store;  // the capture, replayed
  }
  struct Case {
    const char* what;
    std::optional<std::int64_t> timeOffset;
    bool nonce;
  };
  for (const Case& c : {Case{"old form", std::nullopt, false}, Case{"an hour old", -3600, true},
                        Case{"an hour ahead", 3600, true}, Case{"time without nonce", 0, false}}) {
    AuthRequest other = net->BuildAuthRequest("");
    if (c.timeOffset) other.Time = static_cast<std::int64_t>(std::time(nullptr)) + *c.timeOffset;
    if (c.nonce) other.Nonce = NetManager::RandomId();
    const auto [b, s] = signedBody(other);
    EXPECT_EQ(CodeOf(RawPost("/metrix/auth", b, s)), "1003") << c.what;
  }
  // The setting for clients that predate the time and nonce takes the old form again.
  RestartServer(R"({"acceptLegacyAuth": true})");
  const auto [legacy, legacySignature] = signedBody(net->BuildAuthRequest(""));
  EXPECT_TRUE(std::holds_alternative<UserData>(Msg::Parse(RawPost("/metrix/auth", legacy, legacySignature))));
}

TEST_P(Money, OfflineEarningsSurviveAKilledGameAndAreCreditedExactlyOnce) {
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  server->Kill();
  // Played offline: a level won with 3 stars, and a life bought.
  EarningsQueue::Instance().Expect("level", 7, 3);
  EarningsQueue::Instance().Earned(300, 0);
  EarningsQueue::Instance().Spent(100, 0);
  bool finished = false;
  controller->SynchroUserData([&finished] { finished = true; });
  EXPECT_EQ(NextCode(), "1000");
  EXPECT_FALSE(finished);
  // The game is killed and started again: the queue comes back from its file.
  EarningsQueue::ResetInstance();
  ASSERT_EQ(EarningsQueue::Instance().Pending().size(), 2u);
  const std::string records = EarningsQueue::Instance().PendingJson();
  server->Start();
  UseCurl();
  // An answer lost on the way: the server took the records, the game still holds them.
  EarningsData lost;
  lost.UserId = user;
  lost.Earnings = records;
  ASSERT_TRUE(net->token.has_value());
  net->token.reset();
  ASSERT_TRUE(Sync());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(ServerCoins(user), 700);
  EXPECT_TRUE(EarningsQueue::Instance().Pending().empty());
  EXPECT_EQ(profile->Coin(), 700);
  // The same records again, and another sync: nothing more.
  const auto again = std::get<BalanceData>(Msg::Parse(RawJob(lost)));
  EXPECT_EQ(again.Coin, 700);
  EXPECT_EQ(nlohmann::json::parse(*again.Done).size(), 2u);
  ASSERT_TRUE(Sync());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(ServerCoins(user), 700);
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

TEST_P(Money, EarningsAreCreditedOnlyWithinTheRulesTheServerKnows) {
  RestartServer(std::string(R"({"adReceiptKey": ")") + kReceiptKey + R"("})");
  ASSERT_TRUE(Sync());
  const std::string user = profile->UserId();
  const std::int64_t now = std::time(nullptr);
  const std::string receipt = gameserver::SignAdReceipt(kReceiptKey, "reward-1", user, now);
  const std::string forged = gameserver::SignAdReceipt("not-the-key", "reward-2", user, now);
  const std::string foreign = gameserver::SignAdReceipt(kReceiptKey, "reward-3", "someone-else", now);
  struct Case {
    nlohmann::json record;
    int coins;     // credited
    int cents;
  };
  const std::vector<Case> cases = {
      {{{"Id", "a"}, {"Kind", "level"}, {"Coin", 200}, {"Level", 4}, {"Stars", 2}}, 200, 0},
      {{{"Id", "a"}, {"Kind", "level"}, {"Coin", 200}, {"Level", 4}, {"Stars", 2}}, 0, 0},  // the same id
      {{{"Id", "b"}, {"Kind", "level"}, {"Coin", 200}, {"Level", 4}, {"Stars", 2}}, 0, 0},  // no improvement
      {{{"Id", "c"}, {"Kind", "level"}, {"Coin", 300}, {"Level", 4}, {"Stars", 3}}, 300, 0},
      {{{"Id", "d"}, {"Kind", "level"}, {"Coin", 5000}, {"Level", 5}, {"Stars", 1}}, 500, 0},  // one record's most
      {{{"Id", "e"}, {"Kind", "dollar"}, {"Dollar", 10}, {"Level", 4}}, 0, 0},  // no advert receipt
      {{{"Id", "f"}, {"Kind", "dollar"}, {"Dollar", 10}, {"Level", 4}, {"Receipt", forged}}, 0, 0},
      {{{"Id", "g"}, {"Kind", "dollar"}, {"Dollar", 10}, {"Level", 4}, {"Receipt", foreign}}, 0, 0},
      {{{"Id", "h"}, {"Kind", "dollar"}, {"Dollar", 10}, {"Level", 4}, {"Receipt", receipt}}, 0, 1000},
      {{{"Id", "i"}, {"Kind", "dollar"}, {"Dollar", 10}, {"Level", 6}, {"Receipt", receipt}}, 0, 0},  // used receipt
      {{{"Id", "j"}, {"Kind", "signin"}, {"Coin", 100}}, 100, 0},
      {{{"Id", "k"}, {"Kind", "signin"}, {"Coin", 100}}, 0, 0},  // once per server day
      {{{"Id", "l"}, {"Kind", "jackpot"}, {"Coin", 100}}, 0, 0},  // a kind the server does not know
      {{{"Id", "m"}, {"Kind", "spend"}, {"Coin", -50}}, -50, 0},
      {{{"Id", "n"}, {"Kind", "spend"}, {"Coin", -100000}}, -1550, 0},  // never below 0
  };
  std::int64_t coins = ServerCoins(user), cents = ServerCents(user);
  for (const auto& c : cases) {
    const auto answer = std::get<BalanceData>(Msg::Parse(Earnings(nlohmann::json::array({c.record}))));
    coins += c.coins;
    cents += c.cents;
    EXPECT_EQ(ServerCoins(user), coins) << c.record.dump();
    EXPECT_EQ(ServerCents(user), cents) << c.record.dump();
    EXPECT_EQ(answer.Coin, coins);
    EXPECT_EQ(nlohmann::json::parse(*answer.Done), nlohmann::json::array({c.record["Id"]}));
  }
  EXPECT_EQ(server->Command({"ledger", "check"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, Money, ::testing::Values(jollop::testing::Backend::Sqlite, jollop::testing::Backend::Postgres),
                         [](const auto& info) { return jollop::testing::BackendName(info.param); });

}  // namespace
}  // namespace jollop::server
