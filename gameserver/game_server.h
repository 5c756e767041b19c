#pragma once
// The HTTPS front of the game server: the authentication and job endpoints of the game's
// protocol, the time endpoint and the remote settings. Every answer to the game is a JSON
// message; a request that cannot be served gets a ResultCode with a failure code.
#include <memory>
#include <string>

#include "game_store.h"
#include "http_front.h"
#include "server_config.h"

namespace jollop::gameserver {

class GameServer {
 public:
  static constexpr const char* kAuthPath = "/metrix/auth";
  static constexpr const char* kJobPath = "/metrix/knife";
  static constexpr const char* kTimePath = "/times.php";
  static constexpr const char* kSettingsPath = "/metrix/settings";
  static constexpr const char* kHealthPath = "/healthz";
  static constexpr const char* kMetricsPath = "/metrics";

  // Without certificate paths the server speaks plain HTTP (only for tests of the
  // handlers; `serve` always asks for a certificate).
  GameServer(const ServerConfig& config, GameStore& store);
  ~GameServer();

  // Binds (port 0 picks a free one); false when the address cannot be bound.
  bool Bind();
  int port() const { return port_; }
  // Serves until Stop(); returns when stopped.
  void Listen();
  // Stops accepting and waits up to the configured shutdown time for requests in flight.
  // True when every one finished.
  bool Stop();

  // The token the game sends with its AuthRequest body.
  static std::string AuthSignature(const std::string& body, const std::string& key);

 private:
  void Routes();
  void OperatorRoutes();  // health, metrics, the per-request log line
  const ServerConfig& config_;
  GameStore& store_;
  std::unique_ptr<class ServerMetrics> metrics_;
  std::unique_ptr<HttpFront> http_;
  int port_ = 0;
};

}  // namespace jollop::gameserver
