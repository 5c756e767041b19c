// The game server's configuration and what it lets into its logs.
#include <gtest/gtest.h>

#include "http_front.h"
#include "server_config.h"
#include "server_log.h"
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
      R"({"acceptLegacyAuth": true, "maxDollars": 500, "earningRules": {"wheel": {"dailyCoins": 7}}})");
  EXPECT_TRUE(money.acceptLegacyAuth);
  EXPECT_EQ(money.maxDollars, 500);
  EXPECT_EQ(money.earningRules.at("wheel").dailyCoins, 7);
  EXPECT_EQ(money.earningRules.at("wheel").coins, ServerConfig{}.earningRules.at("wheel").coins);
  // A kind of earning the server does not know, or a misspelt member of a rule, would
  // change nothing: both are refused by name.
  for (const char* json : {R"({"earningRules": {"quiz": {"coins": 3}}})", R"({"earningRules": {"wheel": {"coin": 3}}})"}) {
    try {
      ServerConfig::FromJsonText(json);
      ADD_FAILURE() << "accepted " << json;
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string(e.what()).find("quiz") != std::string::npos ||
                  std::string(e.what()).find("earningRules.wheel.coin") != std::string::npos)
          << e.what();
    }
  }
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

TEST(ServerConfigTest, MisspeltMembersAndValuesOutOfRangeAreRefusedByName) {
  struct Case {
    const char* json;
    const char* named;  // what the error must name; read fails when `atRead`
    bool atRead;
  };
  for (const Case& c : {
           Case{R"({"cashoutLimit": 50})", "'cashoutLimit'", true},
           Case{R"({"rateLimits": {"requestsPerAdressPerMinute": 5}})", "'rateLimits.requestsPerAdressPerMinute'", true},
           Case{R"({"remoteSettings": {"baner": 1}})", "'baner'", true},
           Case{R"({"maxBodyBytes": -1})", "'maxBodyBytes'", true},
           Case{R"({"threads": 2.5})", "'threads'", true},
           Case{R"({"port": 70000})", "port", false},
           Case{R"({"maxBodyBytes": 512})", "maxBodyBytes", false},
           Case{R"({"threads": 0})", "threads", false},
           Case{R"({"rateLimits": {"authPerDevicePerMinute": -3}})", "rateLimits.authPerDevicePerMinute", false},
           Case{R"({"readTimeoutSeconds": 0})", "readTimeoutSeconds", false},
           Case{R"({"connectionsPerAddress": 0})", "connectionsPerAddress", false},
           Case{R"({"maxBufferedBytes": 4096})", "maxBufferedBytes", false},
           Case{R"({"maxBodyBytes": 8388608, "maxBufferedBytes": 4194304})", "maxBufferedBytes", false},
           Case{R"({"trustedProxies": ["10.0.0.0/33"]})", "10.0.0.0/33", false},
           Case{R"({"trustedProxies": ["proxy.internal"]})", "proxy.internal", false},
       }) {
    std::string error;
    try {
      const auto config =
          ServerConfig::FromJsonText(std::string(R"({"signingKey": "0123456789abcdefg", )") + (c.json + 1));
      error = config.Problem(false);
      EXPECT_FALSE(c.atRead) << c.json << " was read";
    } catch (const std::runtime_error& e) {
      error = e.what();
      EXPECT_TRUE(c.atRead) << c.json << " failed to read: " << error;
    }
    EXPECT_NE(error.find(c.named), std::string::npos) << c.json << ": " << error;
  }
  const auto fine = ServerConfig::FromJsonText(
      R"({"signingKey": "0123456789abcdefg", "trustedProxies": ["10.0.0.0/8", "::1", "192.0.2.7"],
          "maxHeaderBytes": 8192, "shutdownSeconds": 0})");
  EXPECT_EQ(fine.Problem(false), "");
  EXPECT_EQ(fine.trustedProxies.size(), 3u);
}

TEST(ClientAddressTest, OnlyATrustedProxysForwardedForIsBelieved) {
  struct Case {
    const char* peer;
    const char* forwardedFor;
    std::vector<std::string> trusted;
    const char* client;
  };
  const std::vector<std::string> proxies{"10.0.0.0/8", "2001:db8::/32"};
  for (const Case& c : {
           Case{"203.0.113.9", "198.51.100.1", proxies, "203.0.113.9"},  // not a proxy: header ignored
           Case{"10.1.2.3", "", proxies, "10.1.2.3"},
           Case{"10.1.2.3", "198.51.100.1", proxies, "198.51.100.1"},
           Case{"10.1.2.3", "6.6.6.6, 198.51.100.1", proxies, "198.51.100.1"},  // the left part is the client's
           Case{"10.1.2.3", "198.51.100.1, 10.9.9.9", proxies, "198.51.100.1"},  // two proxies in a row
           Case{"10.1.2.3", "garbage", proxies, "10.1.2.3"},
           Case{"2001:db8::5", "2001:db9::1", proxies, "2001:db9::1"},
           Case{"::ffff:10.1.2.3", "198.51.100.1", proxies, "198.51.100.1"},
           Case{"11.0.0.1", "198.51.100.1", proxies, "11.0.0.1"},
       }) {
    EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, c.trusted), c.client) << c.peer << " / " << c.forwardedFor;
  }
}

TEST(ServerLogTest, EmailsAreMasked) {
  struct Case {
    const char* email;
    const char* shown;
  };
  for (const Case& c : {Case{"player.one@example.com", "p***@example.com"}, Case{"x@y", "x***@y"},
                        Case{"no-at-sign", "***"}, Case{"@example.com", "***"}, Case{"", ""}})
    EXPECT_EQ(MaskEmail(c.email), c.shown) << c.email;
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
