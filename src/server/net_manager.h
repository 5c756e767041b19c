#pragma once
// The game's side of the game-server protocol: sends message records over HTTPS, keeps
// the access token that responses carry in their "Token" header, and routes every
// response to the handlers registered for its message type.
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "server/msg.h"

namespace jollop::platform {
class WebClient;
struct WebResponse;
}  // namespace jollop::platform

namespace jollop::server {

// A handler of received messages, identified by (receiver, key) so that a value built
// again from the same pair removes the one registered earlier.
class ServerToClientHandler {
 public:
  using Fn = std::function<void(const Message&)>;

  template <typename C>
  static ServerToClientHandler Of(C* receiver, void (C::*method)(const Message&)) {
    ServerToClientHandler h;
    h.receiver_ = receiver;
    std::memcpy(h.key_, &method, std::min(sizeof(method), sizeof(h.key_)));
    h.fn_ = [receiver, method](const Message& m) { (receiver->*method)(m); };
    return h;
  }
  static ServerToClientHandler Make(const void* receiver, const void* key, Fn fn) {
    ServerToClientHandler h;
    h.receiver_ = receiver;
    std::memcpy(h.key_, &key, sizeof(key));
    h.fn_ = std::move(fn);
    return h;
  }

  void operator()(const Message& m) const { fn_(m); }
  bool operator==(const ServerToClientHandler& other) const {
    return receiver_ == other.receiver_ && std::memcmp(key_, other.key_, sizeof(key_)) == 0;
  }

 private:
  const void* receiver_ = nullptr;
  unsigned char key_[2 * sizeof(void*)] = {};
  Fn fn_;
};

// Where the server is and how the game proves itself to it.
struct ServerSettings {
  static constexpr const char* kHostKey = "serverHost";          // settings members
  static constexpr const char* kSigningKeyKey = "signingKey";
  static constexpr const char* kCaBundleKey = "serverCaBundle";
  static constexpr std::size_t kSigningKeyLength = 17;

  std::string host;        // "https://api.example" or a bare host name
  std::string signingKey;  // 17 printable ASCII characters
  std::string caBundle;    // extra PEM certificates to trust (a development server's)

  // The members of the settings JSON, then the program's own host and signing key over them
  // (SetProgramSettings). Unreadable JSON gives empty members.
  static ServerSettings FromJson(std::string_view settingsJson);
  // The host and signing key from the program's own options (its command line and
  // environment), each taken over the settings asset's when not empty; the CA bundle is
  // not used from here (the program hands its own to its web client). The game's set-up
  // passes them here; empty members: none given.
  static void SetProgramSettings(ServerSettings given);
  static const ServerSettings& ProgramSettings();
  // The resource "settings" (resources/settings.json) read the same way.
  static ServerSettings Load();
  // True when the key has the length and characters the protocol needs.
  static bool ValidSigningKey(std::string_view key);
  // "https://HOST" + path for a bare host; a host given with its scheme keeps it.
  static std::string UrlFor(std::string_view host, std::string_view path);
};

class NetManager : public engine::Component {
 public:
  static constexpr std::string_view kAuthPath = "/metrix/auth";
  static constexpr std::string_view kJobPath = "/metrix/knife";
  static constexpr double kTimeoutSeconds = 30.0;
  static constexpr const char* kContentType = "application/json;charset=utf-8";

  // The network manager that exists now (set when created, cleared when destroyed).
  static NetManager* Instance();

  // The signing key shared with the server; only the AuthRequest's token uses it.
  static std::string key;

  std::string authUrl;
  std::string jobUrl;
  // The access token: absent until a response carries a non-empty "Token" header.
  std::optional<std::string> token;
  // What AuthRequest reports; filled from the platform when the manager is created.
  std::string deviceId;
  std::string gameId;

  // The Unix time the AuthRequest carries; SignInTime() when not set.
  std::function<std::int64_t()> clock;
  // The server's time of the time manager once fetched, else the device's Unix time.
  static std::int64_t SignInTime();

  // 32 random hexadecimal digits: nonces and request ids.
  static std::string RandomId();

  // Points both addresses at the host and takes the signing key.
  void Configure(const ServerSettings& settings);
  // The web client to send through; platform::Web() when none is set.
  void SetWebClient(platform::WebClient* web) { web_ = web; }

  void AddHandler(std::string_view type, ServerToClientHandler handler);
  void RemoveHandler(std::string_view type, const ServerToClientHandler& handler);
  std::size_t HandlerCount(std::string_view type) const;

  // Sends an AuthRequest for this device, signed with the key.
  void Auth(const std::string& facebookId);
  // Posts the record to jobUrl with the access token; without one nothing is sent.
  void SendMessage(const Message& message);

  // The AuthRequest's "Token": MD5(key + "/" + MD5(json + "/" + key)), lower-case hex.
  static std::string AuthToken(std::string_view json, std::string_view key);
  // The AuthRequest this device sends for the Facebook id (Auth adds Time and Nonce).
  AuthRequest BuildAuthRequest(const std::string& facebookId) const;

  // Routes one response body to the handlers of its type (the receiving half of a post).
  void Dispatch(std::string_view body);
  // Hands a locally made ResultCode to the "ResultCode" handlers.
  void DeliverLocalCode(const char* code);
  // The completion of a post: local codes for failures, the token, then the body.
  void HandleResponse(const platform::WebResponse& response);

  std::size_t InFlight() const { return inFlight_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Post(const std::string& url, std::string body, const std::string& tokenHeader);
  void Call(std::string_view type, const Message& message);

  platform::WebClient* web_ = nullptr;
  std::map<std::string, std::vector<ServerToClientHandler>, std::less<>> handlers_;
  std::size_t inFlight_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace jollop::server
