/*
 * Serves the game's sign-in and job requests, a clock and the remote settings. A sign-in proves
 * itself by a signature over its body and gets an access token in the `Token` header. A job sends
 * that token back, and the user it belongs to must be the one its body names. The handlers keep no
 * state of their own: users, rates and balances live in the store. The constructor registers the
 * routes, which leaves Bind and then Listen to the caller.
 */
#include "game_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <chrono>

#include "earnings.h"
#include "ledger.h"
#include "money_checks.h"
#include "server/msg.h"
#include "server_log.h"
#include "server_metrics.h"

namespace jollop::gameserver {
namespace {

using nlohmann::ordered_json;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives lower-case hex, high half of each byte first: 0xA7 becomes "a7". The case matters, because
// signatures are compared byte for byte.
std::string Md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out.push_back(kDigits[digest[i] >> 4]);
    out.push_back(kDigits[digest[i] & 15]);
  }
  return out;
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both. Its
// time does not depend on where the texts differ, as == could.
bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void Answer(httplib::Response& res, const std::string& code, int status = 200, server::Text member = {},
            server::Text requestId = {}) {
  server::ResultCode result;
  result.Code = code;
  result.Member = std::move(member);
  result.RequestId = std::move(requestId);
  res.status = status;
  res.set_content(server::Msg::Write(result), "application/json;charset=utf-8");
}

// Texts from the client go into logs cut short, so that a huge value cannot flood them.
std::string Short(const std::string& text) { return text.size() > 64 ? text.substr(0, 64) + "..." : text; }

}  // namespace

// Two nested hashes: the inner covers "body/key", the outer "key/" and the inner's hex text. Both
// sides must build exactly these bytes, so a changed order or separator refuses every sign-in.
std::string GameServer::AuthSignature(const std::string& body, const std::string& key) {
  return Md5(key + "/" + Md5(body + "/" + key));
}

// `config` and `store` are kept by reference and must outlive the server.
GameServer::GameServer(const ServerConfig& config, GameStore& store)
    : config_(config), store_(store), http_(std::make_unique<HttpFront>(config)) {
  Routes();
  OperatorRoutes();
}

// Defined here because the header only declares ServerMetrics, and unique_ptr needs the full type
// to delete it.
GameServer::~GameServer() = default;

bool GameServer::Bind() {
  if (!http_->is_valid()) {
    LogEvent(LogLevel::Error, "certificate_unusable", {{"certificate", config_.certificatePath}});
    return false;
  }
  // Keeps the port really bound, so port() is right even when the configured one is 0.
  port_ = http_->Bind(config_.listenAddress, config_.port);
  return port_ > 0;
}

void GameServer::Listen() { http_->Listen(); }
bool GameServer::Stop() { return http_->Stop(std::chrono::seconds(config_.shutdownSeconds)); }

void GameServer::Routes() {
  // The exception's text goes to the log alone; the client gets just the code. Anything not
  // derived from std::exception is logged as "unknown".
  http_->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    LogEvent(LogLevel::Error, "request_failed", {{"path", req.path}, {"remote", req.remote_addr}, {"error", what}});
    // The game reads any HTTP failure as its own network error: a server error goes out
    // as the protocol's code.
    Answer(res, codes::kServerError);
  });
  http_->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (res.status == 413)
      LogEvent(LogLevel::Warning, "body_too_large", {{"path", req.path}, {"remote", req.remote_addr}});
  });

  // An address over its rate gets kRateLimited before any other work.
  auto addressAllowed = [this](const httplib::Request& req, httplib::Response& res) {
    // The "ip:", "device:" and "cashout:" prefixes keep the counters apart in one store. Windows
    // are aligned to the clock: at second 125 a 60-second window runs from 120 to 179. A limit of
    // 0 turns the check off.
    if (store_.Allow("ip:" + req.remote_addr, config_.limits.requestsPerAddressPerMinute, 60, Now())) return true;
    LogEvent(LogLevel::Warning, "rate_limited", {{"path", req.path}, {"remote", req.remote_addr}});
    Answer(res, codes::kRateLimited);
    // False means the answer is already written, so the caller must return at once.
    return false;
  };

  // The order of the checks matters: a request with a bad signature is neither parsed nor gets as
  // far as the nonce or the device's counter.
  http_->Post(kAuthPath, [this, addressAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!addressAllowed(req, res)) return;
    // Here the header holds the body's signature; on the job path the same header holds the access
    // token.
    const std::string signature = req.get_header_value("Token");
    auto refuse = [&](const char* code, const std::string& reason, server::Text member = {}) {
      LogEvent(LogLevel::Warning, "auth_refused", {{"remote", req.remote_addr}, {"reason", reason}, {"code", code}});
      Answer(res, code, 200, std::move(member));
    };
    if (signature.empty()) return refuse(codes::kUnauthorized, "missing Token header");
    // The signature covers the exact bytes sent, so it is checked before parsing.
    if (!SameSecret(signature, AuthSignature(req.body, config_.signingKey)))
      return refuse(codes::kUnauthorized, "bad signature");
    server::Message message;
    try {
      message = server::Msg::Parse(req.body);
    } catch (const server::MessageError& e) {
      return refuse(codes::kBadRequest, e.what());
    }
    auto* auth = std::get_if<server::AuthRequest>(&message);
    if (!auth) return refuse(codes::kUnknownMessage, "not an AuthRequest");
    // PostgreSQL texts cannot hold a NUL, so such a value is stopped before it gets near a query.
    // The answer names the member at fault.
    if (auto member = MemberWithNul(message)) return refuse(codes::kBadRequest, "a text holds NUL", member);
    // The signed time and the single-use nonce make a captured request worthless later.
    if (std::string why = CheckAuthFreshness(*auth, config_, store_, Now()); !why.empty())
      return refuse(codes::kUnauthorized, why);
    // Authenticate finds the user by this pair and reads a missing one as an empty text, so
    // without this check all clients lacking both would share one user. The lines below also
    // dereference DeviceId.
    if (!auth->DeviceId || auth->DeviceId->empty() || auth->DeviceId->size() > 128 || !auth->GameId ||
        auth->GameId->empty() || auth->GameId->size() > 128)
      return refuse(codes::kBadRequest, "DeviceId and GameId must be texts of 1 to 128 characters");
    if (!store_.Allow("device:" + *auth->DeviceId, config_.limits.authPerDevicePerMinute, 60, Now()))
      return refuse(codes::kRateLimited, "device over its authentication rate");
    // Creates the user at the first sign-in. The stored copy of the player's data becomes the body
    // of the answer.
    const auto result = store_.Authenticate(*auth, Now());
    res.set_header("Token", result.token);
    res.set_content(server::Msg::Write(result.data), "application/json;charset=utf-8");
    if (LogEnabled(LogLevel::Info))
      LogEvent(LogLevel::Info, "auth", {{"remote", req.remote_addr}, {"user", *result.data.UserId},
                                        {"version", result.data.Version}});
  });

  http_->Post(kJobPath, [this, addressAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!addressAllowed(req, res)) return;
    const std::string token = req.get_header_value("Token");
    auto refuse = [&](const char* code, const std::string& reason, const std::string& user = {},
                      server::Text member = {}, server::Text requestId = {}) {
      LogEvent(LogLevel::Warning, "job_refused",
               {{"remote", req.remote_addr}, {"user", user}, {"reason", reason}, {"code", code}});
      Answer(res, code, 200, std::move(member), std::move(requestId));
    };
    if (token.empty()) return refuse(codes::kUnauthorized, "missing Token header");
    // A token starting with "1." is checked by its MAC and expiry time, without a query once the
    // key is loaded; any other is looked up by its hash.
    const auto user = store_.UserForToken(token, Now());
    if (!user) return refuse(codes::kUnauthorized, "unknown or expired access token");
    server::Message message;
    try {
      message = server::Msg::Parse(req.body);
    } catch (const server::MessageError& e) {
      // The parser's error is sorted by how its text begins, so rewording that text changes the
      // code sent here.
      const bool unknown = std::string_view(e.what()).starts_with("unknown message name");
      return refuse(unknown ? codes::kUnknownMessage : codes::kBadRequest, e.what(), *user);
    }
    if (auto member = MemberWithNul(message)) return refuse(codes::kBadRequest, "a text holds NUL", *user, member);
    if (auto member = MemberOutOfBounds(message, config_))
      return refuse(codes::kBadRequest, "a value out of its range", *user, member);
    if (auto* data = std::get_if<server::UserData>(&message)) {
      // A missing UserId compares unequal to any user and is refused as well.
      if (data->UserId != *user) return refuse(codes::kUnauthorized, "UserData of another user", *user);
      // The balances in the upload are not taken over, and a version below the stored one gives
      // kStale.
      const std::string code = store_.StoreUserData(*user, *data, Now());
      if (const LogLevel level = code == codes::kSuccess ? LogLevel::Info : LogLevel::Warning; LogEnabled(level))
        LogEvent(level, "upload",
                 {{"remote", req.remote_addr}, {"user", *user}, {"version", data->Version}, {"code", code}});
      return Answer(res, code);
    }
    if (auto* cash = std::get_if<server::CashOutData>(&message)) {
      if (cash->UserId != *user)
        return refuse(codes::kUnauthorized, "CashOutData of another user", *user, {}, cash->RequestId);
      // Counted before the store looks at the request, so a retry and a cash-out refused for lack
      // of balance use up the allowance too. At second 7300 the hour counted runs from 7200 to
      // 10799.
      if (!store_.Allow("cashout:" + *user, config_.limits.cashOutsPerUserPerHour, 3600, Now()))
        return refuse(codes::kRateLimited, "user over the cash-out rate", *user, {}, cash->RequestId);
      // A repeat of a RequestId already queued, with the same type and email, also returns
      // kSuccess but debits nothing, so a success in the log need not be a new payout.
      const std::string code = store_.CashOut(*user, *cash, Now());
      if (const LogLevel level = code == codes::kSuccess ? LogLevel::Info : LogLevel::Warning; LogEnabled(level))
        LogEvent(level, "cashout",
               {{"remote", req.remote_addr}, {"user", *user}, {"type", cash->CashOutType},
                {"email", Short(cash->Email.value_or(""))}, {"ads", cash->AdsCount},
                {"requestId", Short(cash->RequestId.value_or(""))}, {"code", code}});
      return Answer(res, code, 200, {}, cash->RequestId);
    }
    if (auto* earnings = std::get_if<server::EarningsData>(&message)) {
      if (earnings->UserId != *user) return refuse(codes::kUnauthorized, "EarningsData of another user", *user);
      // Missing Earnings count as an empty list.
      const auto outcome = TakeEarnings(store_.database(), config_, *user, earnings->Earnings.value_or("[]"), Now());
      if (outcome.code != codes::kSuccess)
        return refuse(outcome.code.c_str(), "earnings refused", *user, outcome.member);
      LogEvent(LogLevel::Info, "earnings",
               {{"remote", req.remote_addr}, {"user", *user}, {"credited", outcome.credited},
                {"refused", outcome.refused}});
      server::BalanceData answer;
      answer.UserId = *user;
      answer.Coin = static_cast<int>(outcome.balance.coins);
      // Cents are divided as double and narrowed to float last: 1234 cents go out as 12.34.
      answer.Dollar = static_cast<float>(static_cast<double>(outcome.balance.cents) / 100.0);
      // The list travels as JSON text inside a text member, so the client parses it a second time.
      answer.Done = nlohmann::json(outcome.done).dump();
      res.set_content(server::Msg::Write(answer), "application/json;charset=utf-8");
      return;
    }
    // Reached by messages that parse but have no branch above, such as an AuthRequest.
    refuse(codes::kUnknownMessage, std::string("not taken here: ") + std::string(server::Msg::NameOf(message)), *user);
  });

  // The same clock that the freshness check and token expiry are given, in Unix seconds.
  http_->Get(kTimePath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(Now()) + "\n", "text/plain");
  });

  http_->Get(kSettingsPath, [this](const httplib::Request&, httplib::Response& res) {
    // Starts as an object so that a configuration without settings gives {} and not null.
    ordered_json settings = ordered_json::object();
    for (const auto& [key, value] : config_.remoteSettings) settings[key] = value;
    res.set_content(settings.dump(), "application/json");
  });
}

}  // namespace jollop::gameserver
