#pragma once
// What an operator sets: where to listen, the certificate, the database, the signing key
// shared with the game, the money rules and the limits. Read from a JSON file, then the
// environment over it (JOLLOP_SIGNING_KEY, JOLLOP_DATABASE), then the command line.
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
  int threads = 64;            // requests handled at once (waiting connections cost no thread)

  // What one connection may cost: the request head's bytes and lines, the time from a
  // request's first byte to its last, the time a kept-alive connection may sit idle.
  int maxHeaderBytes = 16 * 1024;
  int maxHeaderCount = 64;
  int readTimeoutSeconds = 10;
  int idleTimeoutSeconds = 15;
  int connectionsPerAddress = 64;  // open connections of one client address
  int maxConnections = 10000;      // open connections in all
  int shutdownSeconds = 10;        // on SIGTERM, how long requests in flight may take
  // Addresses (or networks, "10.0.0.0/8") of proxies whose X-Forwarded-For is believed:
  // behind them the rate limits count the forwarded client address.
  std::vector<std::string> trustedProxies;

  // Money: the PayPal cash-out costs cashOutLimit dollars; gift card i costs cardPrices[i]
  // coins. The same values as the game's global constants.
  int cashOutLimit = 100;
  std::array<int, 3> cardPrices{10000, 50000, 100000};

  RateLimits limits;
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
