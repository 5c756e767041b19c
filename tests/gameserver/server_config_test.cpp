// The game server's configuration and what it lets into its logs.
#include <gtest/gtest.h>

#include "server_config.h"
#include "storage/database.h"

namespace jollop::gameserver {
namespace {

TEST(ServerConfigTest, ReadsMembersAndNamesTheOneOfTheWrongType) {
  const auto c = ServerConfig::FromJsonText(
      R"({"port": 9000, "signingKey": "0123456789abcdefg", "cardPrices": [1, 2, 3],
          "rateLimits": {"cashOutsPerUserPerHour": 9}, "remoteSettings": {"android_dollar_ui": 1}})");
  EXPECT_EQ(c.port, 9000);
  EXPECT_EQ(c.cardPrices, (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(c.limits.cashOutsPerUserPerHour, 9);
  EXPECT_EQ(c.limits.requestsPerAddressPerMinute, RateLimits{}.requestsPerAddressPerMinute);
  EXPECT_EQ(c.remoteSettings.at("android_dollar_ui"), 1);
  EXPECT_EQ(c.remoteSettings.at("android_middle"), 100);
  EXPECT_TRUE(c.Problem(false).empty());
  // The money rules: a rule given in part keeps the rest of its defaults.
  const auto money = ServerConfig::FromJsonText(
      R"({"acceptLegacyAuth": true, "maxDollars": 500, "earningRules": {"wheel": {"dailyCoins": 7}, "quiz": {"coins": 3}}})");
  EXPECT_TRUE(money.acceptLegacyAuth);
  EXPECT_EQ(money.maxDollars, 500);
  EXPECT_EQ(money.earningRules.at("wheel").dailyCoins, 7);
  EXPECT_EQ(money.earningRules.at("wheel").coins, ServerConfig{}.earningRules.at("wheel").coins);
  EXPECT_EQ(money.earningRules.at("quiz").coins, 3);
  EXPECT_THROW(ServerConfig::FromJsonText(R"({"earningRules": {"wheel": 5}})"), std::runtime_error);
  try {
    ServerConfig::FromJsonText(R"({"port": "eighty"})");
    FAIL() << "a text port was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'port'"), std::string::npos);
  }
  EXPECT_THROW(ServerConfig::FromJsonText("[1]"), std::runtime_error);
}

TEST(ServerConfigTest, RefusesWhatCannotServe) {
  struct Case {
    const char* json;
    const char* problem;
    bool https;
  };
  for (const Case& c : {Case{R"({"signingKey": "short"})", "signing key", false},
                        Case{R"({"signingKey": "0123456789abcdefg", "cashOutLimit": 0})", "cashOutLimit", false},
                        Case{R"({"signingKey": "0123456789abcdefg", "cardPrices": [1, 0, 3]})", "card price", false},
                        Case{R"({"signingKey": "0123456789abcdefg"})", "certificate", true},
                        Case{R"({"signingKey": "0123456789abcdefg", "maxDollars": 0})", "maxDollars", false},
                        Case{R"({"signingKey": "0123456789abcdefg", "authNonceStore": "disk"})", "authNonceStore", false},
                        Case{R"({"signingKey": "0123456789abcdefg", "earningRules": {"wheel": {"coins": -1}}})",
                             "earning rule 'wheel'", false}}) {
    const auto config = ServerConfig::FromJsonText(c.json);
    const std::string problem = config.Problem(c.https);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.json << ": " << problem;
  }
}

TEST(DatabaseLocationTest, PasswordsNeverReachALogLine) {
  struct Case {
    const char* location;
    const char* shown;
  };
  for (const Case& c : {Case{"postgresql://jollop:s3cret@db.internal/jollop", "postgresql://jollop:***@db.internal/jollop"},
                        Case{"host=db password=s3cret dbname=jollop", "host=db password=*** dbname=jollop"},
                        Case{"host=db password='s3 cret' dbname=jollop", "host=db password=*** dbname=jollop"},
                        Case{"postgres://db/jollop?password=s3cret&sslmode=require",
                             "postgres://db/jollop?password=***&sslmode=require"},
                        Case{"sqlite:/var/lib/jollop.sqlite", "sqlite:/var/lib/jollop.sqlite"}}) {
    EXPECT_EQ(RedactConnectionString(c.location), c.shown);
  }
}

}  // namespace
}  // namespace jollop::gameserver
