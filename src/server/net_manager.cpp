/*
 * Sends messages to the game server over HTTP and hands the answers to handlers registered by
 * message name. Configure supplies the addresses and signing key, Auth posts a signed request, and
 * the token from a response header then serves SendMessage. Both go through Post, whose callback
 * leads to HandleResponse, Dispatch and Call. Failures of the request or its answer reach the
 * ResultCode handlers as local codes, so they hear about both server results and network trouble.
 * OnCreate must run before Instance returns the manager.
 */
#include "server/net_manager.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "engine/core/instances.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/web.h"
#include "server/time_manager.h"

namespace jollop::server {
namespace {

// Set by OnCreate and not owned here, so the reset clears the pointer without deleting anything.
NetManager* g_instance = nullptr;
const engine::InstanceReset kReset([] { g_instance = nullptr; });

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // For two blanks, "ab" and a blank, first is 2 and the last kept index is 3, giving a length of
  // 2.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Shared by all managers; while it is empty Auth sends nothing.
std::string NetManager::key;

std::int64_t NetManager::SignInTime() {
  // The server's clock once it is known, so that a device whose clock is wrong still
  // falls within the server's time window; the device's Unix time before that.
  const TimeManager& time = TimeManager::Instance();
  if (time.UsesServerTime()) return time.TimeStamp();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string NetManager::RandomId() {
  // Seeded once, at the first call; later ids continue the same sequence.
  static std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  static const char* kDigits = "0123456789abcdef";
  std::string id;
  for (int word = 0; word < 2; ++word) {
    // Each 64-bit word gives 16 hex digits, lowest four bits first, so an id has 32 characters.
    std::uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) id.push_back(kDigits[bits & 15]);
  }
  return id;
}

ServerSettings ServerSettings::FromJson(std::string_view settingsJson) {
  ServerSettings s;
  const auto json = nlohmann::json::parse(settingsJson, nullptr, /*allow_exceptions=*/false);
  auto text = [&json](const char* member) {
    // Text that did not parse is no object either, so each setting then reads as empty.
    if (!json.is_object()) return std::string();
    auto it = json.find(member);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const ServerSettings& program = ProgramSettings();
  // The program's host and key win one by one over the JSON, so one may come from each source; the
  // CA bundle is read from the JSON alone.
  s.host = program.host.empty() ? text(kHostKey) : program.host;
  s.signingKey = program.signingKey.empty() ? text(kSigningKeyKey) : program.signingKey;
  s.caBundle = text(kCaBundleKey);
  return s;
}

namespace {
ServerSettings& ProgramSettingsValue() {
  // Built at the first call, so it also works when another static initialiser sets it.
  static ServerSettings given;
  return given;
}
}  // namespace

void ServerSettings::SetProgramSettings(ServerSettings given) { ProgramSettingsValue() = std::move(given); }
const ServerSettings& ServerSettings::ProgramSettings() { return ProgramSettingsValue(); }

ServerSettings ServerSettings::Load() {
  return FromJson(data::TextResources::Load("settings").value_or(std::string()));
}

// Both the exact length and the range from space to tilde are required; a control character or any
// byte beyond ASCII fails.
bool ServerSettings::ValidSigningKey(std::string_view key) {
  return key.size() == kSigningKeyLength &&
         std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Blanks around the host and slashes at its end go, so a path that begins with a slash is joined
// by a single one. A host that names its own scheme keeps it.
std::string ServerSettings::UrlFor(std::string_view host, std::string_view path) {
  host = Trim(host);
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  std::string url = host.find("://") == std::string_view::npos ? "https://" + std::string(host) : std::string(host);
  return url + std::string(path);
}

NetManager* NetManager::Instance() { return g_instance; }

void NetManager::OnCreate() {
  g_instance = this;
  if (auto* activity = platform::Current().host) {
    // Ids set beforehand stay. The device's id is hashed, so the raw value is not what goes into
    // requests.
    if (deviceId.empty()) deviceId = data::Utility::Md5Sum(activity->DeviceUniqueId());
    if (gameId.empty()) gameId = activity->PackageId();
  }
}

void NetManager::OnDestroy() {
  // If another manager has taken over since, its pointer stays.
  if (g_instance == this) g_instance = nullptr;
}

void NetManager::Configure(const ServerSettings& settings) {
  // A missing host leaves the addresses as they were, and likewise a refused key leaves the
  // earlier one in use.
  if (Trim(settings.host).empty()) {
    platform::LogWarning("net: no server host configured");
  } else {
    authUrl = ServerSettings::UrlFor(settings.host, kAuthPath);
    jobUrl = ServerSettings::UrlFor(settings.host, kJobPath);
  }
  if (!settings.signingKey.empty()) {
    if (ServerSettings::ValidSigningKey(settings.signingKey)) key = settings.signingKey;
    else platform::LogError("net: the signing key is not 17 printable characters; it is not used");
  }
}

void NetManager::AddHandler(std::string_view type, ServerToClientHandler handler) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) it = handlers_.emplace(std::string(type), std::vector<ServerToClientHandler>{}).first;
  it->second.push_back(std::move(handler));
}

void NetManager::RemoveHandler(std::string_view type, const ServerToClientHandler& handler) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  auto& list = it->second;
  // The last registration of that handler goes, as when a delegate is taken off a chain.
  for (auto h = list.rbegin(); h != list.rend(); ++h) {
    if (*h == handler) {
      // A reverse iterator's base lies one past its element, hence the step. Removing A from A, B,
      // A erases the last and leaves A, B.
      list.erase(std::next(h).base());
      break;
    }
  }
  if (list.empty()) handlers_.erase(it);
}

std::size_t NetManager::HandlerCount(std::string_view type) const {
  auto it = handlers_.find(type);
  return it == handlers_.end() ? 0 : it->second.size();
}

std::string NetManager::AuthToken(std::string_view json, std::string_view key) {
  // The key enters both the inner and the outer hash. The result depends on the exact bytes of the
  // JSON, so the text hashed must be the text sent.
  const std::string inner = data::Utility::Md5Sum(std::string(json) + "/" + std::string(key));
  return data::Utility::Md5Sum(std::string(key) + "/" + inner);
}

AuthRequest NetManager::BuildAuthRequest(const std::string& facebookId) const {
  AuthRequest request;
  request.DeviceId = deviceId;
  request.FacebookId = facebookId;
  request.GameId = gameId;
  return request;
}

void NetManager::Auth(const std::string& facebookId) {
  if (key.empty()) {
    platform::LogError("net: no signing key configured; the authentication is not sent");
    return;
  }
  // The signed time and a fresh nonce: the server takes each request once, and only near
  // its own clock, so a captured request cannot be replayed.
  AuthRequest request = BuildAuthRequest(facebookId);
  request.Time = clock ? clock() : SignInTime();
  request.Nonce = RandomId();
  // Written once and used for both the token and the body; the nonce makes each text differ, so it
  // cannot be rebuilt later.
  const std::string json = Msg::Write(request);
  Post(authUrl, json, AuthToken(json, key));
}

void NetManager::SendMessage(const Message& message) {
  // The token comes from a response header, so a successful answer carrying one must precede the
  // first message. A refusal here is only logged, with no code for the handlers.
  if (!token || token->empty()) {
    platform::LogError("net: no access token yet; " + std::string(Msg::NameOf(message)) + " is not sent");
    return;
  }
  Post(jobUrl, Msg::Write(message), *token);
}

void NetManager::Post(const std::string& url, std::string body, const std::string& tokenHeader) {
  platform::WebClient* web = web_ ? web_ : platform::Current().web;
  if (!web || url.empty()) {
    platform::LogError("net: no web client or server address; the request is not sent");
    DeliverLocalCode(codes::kNetworkFailure);
    return;
  }
  platform::WebRequest request;
  request.method = platform::WebRequest::Method::Post;
  request.url = url;
  request.body = std::move(body);
  request.headers = {{"Content-Type", kContentType}, {"Token", tokenHeader}};
  request.timeoutSeconds = kTimeoutSeconds;
  // Counted before Send, so a client that answers from within Send still finds the request
  // counted.
  ++inFlight_;
  std::weak_ptr<int> alive = alive_;
  web->Send(std::move(request), [this, alive](const platform::WebResponse& response) {
    // The lambda holds a plain pointer to the manager, so this test must come before any member is
    // touched.
    if (alive.expired()) return;  // the manager went away while the request ran
    --inFlight_;
    HandleResponse(response);
  });
}

void NetManager::HandleResponse(const platform::WebResponse& response) {
  using Result = platform::WebResponse::Result;
  if (response.result == Result::ConnectionError) {
    platform::LogWarning("net: request failed: " + response.error);
    DeliverLocalCode(codes::kNetworkFailure);
    return;
  }
  if (response.result == Result::ProtocolError) {
    platform::LogWarning("net: server answered HTTP " + std::to_string(response.status));
    DeliverLocalCode(codes::kHttpError);
    return;
  }
  // Stored before the body is dispatched, so a handler can already call SendMessage with it. A
  // response without the header keeps the old token.
  if (std::string fresh = response.Header("Token"); !fresh.empty()) token = std::move(fresh);
  Dispatch(response.body);
}

void NetManager::Dispatch(std::string_view body) {
  try {
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) throw MessageError("the response is not a JSON object");
    auto name = json.find("name");
    if (name == json.end() || !name->is_string()) throw MessageError("the response has no name");
    const std::string type = name->get<std::string>();
    if (!Msg::IsKnownName(type)) return;  // unknown types are dropped without a code
    const Message message = Msg::FromJson(json);
    // Handlers run inside the try, so a standard exception from one is also logged and reported as
    // kUnreadable.
    Call(type, message);
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("net: response not handled: ") + e.what());
    DeliverLocalCode(codes::kUnreadable);
  }
}

void NetManager::DeliverLocalCode(const char* code) {
  ResultCode result;
  result.Code = code;
  // Dispatch calls this from its catch block, where a further exception would escape to the web
  // client. The failure is only logged, as another local code would run the same handlers again.
  try {
    Call(ResultCode::kName, result);
  } catch (const std::exception& e) {
    platform::LogError(std::string("net: a ResultCode handler failed on a local code: ") + e.what());
  }
}

void NetManager::Call(std::string_view type, const Message& message) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  // A copy: a handler may add or remove handlers while the chain runs.
  const std::vector<ServerToClientHandler> chain = it->second;
  // Handlers run in the order they were added. One removed during the round still runs in it, and
  // one added waits for the next message.
  for (const auto& handler : chain) handler(message);
}

}  // namespace jollop::server
