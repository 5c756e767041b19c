#pragma once
// What an operator sets: where to listen, the certificate, the database, the signing key
// shared with the game, the money rules and the limits. Read from a JSON file, then the
// environment over it (JOLLOP_SIGNING_KEY, JOLLOP_DATABASE, JOLLOP_AD_RECEIPT_KEY), then
// the command line.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace jollop::gameserver {

struct RateLimits {
  int requestsPerAddressPerMinute = 600;  // every endpoint, per client address
  int authPerDevicePerMinute = 30;        // authentications of one device
  int cashOutsPerUserPerHour = 5;         // accepted or refused cash-out requests of one user
};

// What one earning record of a kind may credit (see earnings.h): at most `coins` coins and
// `cents` dollar cents per record (twice that with a verified advert receipt), at most
// `dailyCoins` / `dailyCents` per player and server day, and whether the record needs a
// verified advert receipt at all. 0 in a daily cap means that kind pays nothing.
struct EarningRule {
  int coins = 0;
  int cents = 0;
  int dailyCoins = 0;
  int dailyCents = 0;
  bool needsReceipt = false;
};

struct ServerConfig {
  std::string listenAddress = "127.0.0.1";
  int port = 8443;
  std::string certificatePath;  // PEM certificate chain
  std::string privateKeyPath;   // PEM private key
  std::string database = "sqlite:jollop-server.sqlite";
  int databasePool = 8;         // PostgreSQL connections
  std::string signingKey;       // 17 printable characters, the game's key
  int tokenLifetimeSeconds = 24 * 3600;
  // Stored versions kept per player (besides those current at one of their cash-outs).
  int historyVersions = 50;
  std::size_t maxBodyBytes = 1 << 20;
  int threads = 256;           // requests handled at once (waiting connections cost no thread)

  // What one connection may cost: the request head's bytes and lines, the time from a
  // request's first byte to its last, the time a kept-alive connection may sit idle.
  int maxHeaderBytes = 16 * 1024;
  int maxHeaderCount = 64;
  int readTimeoutSeconds = 10;
  int idleTimeoutSeconds = 15;
  int connectionsPerAddress = 64;  // open connections of one client address
  int maxConnections = 10000;      // open connections in all
  // Request bytes held in all (heads being read, bodies until their answer is written):
  // a request that would go past it is answered 503 and its connection closed. With the
  // fixed cost of a connection times maxConnections it bounds the front's memory.
  std::int64_t maxBufferedBytes = 256LL << 20;
  int shutdownSeconds = 10;        // on SIGTERM, how long requests in flight may take
  // Addresses (or networks, "10.0.0.0/8") of proxies whose X-Forwarded-For is believed:
  // behind them the rate limits count the forwarded client address.
  std::vector<std::string> trustedProxies;

  // Money: the PayPal cash-out costs cashOutLimit dollars; gift card i costs cardPrices[i]
  // coins. The same values as the game's global constants.
  int cashOutLimit = 100;
  std::array<int, 3> cardPrices{10000, 50000, 100000};

  RateLimits limits;

  // The balance a new player starts with, credited as the user's first ledger entry. The
  // defaults are the shipped game's starting profile (200 coins, no dollars), so a new
  // player keeps what the game showed before its first sync.
  int openingCoins = 200;
  int openingCents = 0;
  // The highest dollar balance (and dollar value of any message), in whole dollars.
  int maxDollars = 100000;
  // A cash-out without a RequestId (older clients) that repeats the type and e-mail of one
  // accepted within this many seconds is that request again, not a new one.
  int cashOutRepeatWindowSeconds = 120;
  // AuthRequest: the signed Time must be within this many seconds of the server's clock,
  // and each Nonce is taken once ("database": shared by every instance on the database;
  // "memory": this process only). acceptLegacyAuth keeps accepting requests without Time
  // and Nonce, from clients that predate them.
  int authTimeWindowSeconds = 300;
  std::string authNonceStore = "database";
  bool acceptLegacyAuth = false;
  // The key the ad network signs its reward receipts with; without it no receipt verifies
  // (and the kinds that need one pay nothing).
  std::string adReceiptKey;
  // The earning rules by record kind; a kind not listed is refused.
  std::map<std::string, EarningRule> earningRules{
      // A won level: score coins (at most 500), doubled by an advert; once per level and star improvement.
      {"level", {500, 0, 30000, 0, false}},
      // The pass-level win (only after an advert): its fixed coins, once per level.
      {"pass", {500, 0, 10000, 0, true}},
      // A level's dollar reward (only after an advert): once per level.
      {"dollar", {0, 1000, 0, 50000, true}},
      // The daily sign-in: once per server day.
      {"signin", {1000, 0, 2000, 0, false}},
      {"wheel", {1000, 0, 5000, 0, false}},
      {"video", {500, 0, 10000, 0, true}},
      {"booster", {500, 0, 5000, 0, false}},
      {"continue", {500, 0, 5000, 0, false}},
  };
  // Served at the remote-settings endpoint; the eight values the game reads.
  std::map<std::string, int> remoteSettings{{"banner", 0},         {"start", 100},
                                            {"android_middle", 100}, {"end", 100},
                                            {"cbi", 0},            {"cbr", 0},
                                            {"android_dollar_ui", 0}, {"ios_dollar_ui", 0}};

  // Reads a JSON configuration file; throws std::runtime_error naming the bad member (of
  // the wrong type, or one this server does not know).
  static ServerConfig FromFile(const std::string& path);
  static ServerConfig FromJsonText(const std::string& text);
  // JOLLOP_SIGNING_KEY and JOLLOP_DATABASE override the file.
  void ApplyEnvironment();
  // Empty when usable, else what is wrong.
  std::string Problem(bool needCertificate) const;
};

}  // namespace jollop::gameserver
