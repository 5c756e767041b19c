/*
 * Runs the game's exchanges with its server: user-data synchronisation, earnings reports and
 * cash-out requests. SynchroUserData stores its callbacks and authenticates; the UserData answer
 * brings AuthHandler to choose which game data wins, adopt the balances and send the pending
 * earnings, and BalanceHandler later drops those the server lists as done. Both handlers pass
 * balances through AdoptBalance, which adds what the earnings queue still holds. A cash-out's id
 * stays in the preferences until ResultCodeHandler sees it answered. The network manager must
 * exist by the time OnEnable runs, or no answer is heard.
 */
#include "server/server_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include <utility>

#include "data/startup/orra_game_framework.h"
#include "data/tables/game_data.h"
#include "data/utility.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "server/earnings_queue.h"
#include "server/net_manager.h"

namespace jollop::server {
namespace {

ServerController* g_instance = nullptr;
const engine::InstanceReset kReset([] { g_instance = nullptr; });

// The framework root adds its services in order: after the plugin manager, the audio and
// the attribution handler, before the rating manager.
constexpr int kNetworkServiceOrder = 400;

}  // namespace

ServerController* ServerController::Instance() { return g_instance; }

void ServerController::OnCreate() { g_instance = this; }

void ServerController::OnDestroy() {
  // The check keeps an older controller's destruction from clearing the pointer to a newer one
  // that has already taken its place.
  if (g_instance == this) g_instance = nullptr;
}

// Prefers the manager on the controller's own node and falls back to the global one; null when
// neither exists, so callers check.
NetManager* ServerController::Net() const {
  if (auto* net = node().GetComponent<NetManager>()) return net;
  return NetManager::Instance();
}

void ServerController::OnEnable() {
  NetManager* net = Net();
  if (!net) {
    platform::LogError("server: no network manager; the server controller cannot listen");
    return;
  }
  net->AddHandler(ResultCode::kName, ServerToClientHandler::Of(this, &ServerController::ResultCodeHandler));
  net->AddHandler(UserData::kName, ServerToClientHandler::Of(this, &ServerController::AuthHandler));
  net->AddHandler(BalanceData::kName, ServerToClientHandler::Of(this, &ServerController::BalanceHandler));
}

void ServerController::OnDisable() {
  NetManager* net = Net();
  if (!net) return;
  net->RemoveHandler(ResultCode::kName, ServerToClientHandler::Of(this, &ServerController::ResultCodeHandler));
  net->RemoveHandler(UserData::kName, ServerToClientHandler::Of(this, &ServerController::AuthHandler));
  net->RemoveHandler(BalanceData::kName, ServerToClientHandler::Of(this, &ServerController::BalanceHandler));
}

void ServerController::SynchroUserData(std::function<void()> callback, std::function<void(const std::string&)> failed) {
  // A second call before the answer replaces both callbacks, so the first caller's are not run.
  callback_ = std::move(callback);
  failed_ = std::move(failed);
  profile_ = &data::GameData::Instance().MainProfile();
  NetManager* net = Net();
  if (!net) {
    platform::LogError("server: no network manager; the profile is not synchronised");
    // failed_ is emptied before it runs, so a failure handler may start another synchronisation
    // without its new callbacks being wiped afterwards.
    if (auto f = std::exchange(failed_, nullptr)) f(codes::kNetworkFailure);
    return;
  }
  net->Auth(profile_->FacebookId());
}

std::string ServerController::BalanceNotice(int coins, float dollars) {
  return fmt::format("Balance updated by the server: {} Tokens, ${:.2f}", coins, dollars);
}

void ServerController::AdoptBalance(int serverCoins, float serverDollars) {
  data::Profile& profile = data::GameData::Instance().MainProfile();
  EarningsQueue& queue = EarningsQueue::Instance();
  // Unsent earnings are added because the server's figure does not include them yet: 100 from the
  // server and 25 pending give 125, and a profile already at 125 is left alone. The sum is made in
  // 64 bits and then limited to 0..2147483647.
  const long long coins = std::max(0LL, static_cast<long long>(serverCoins) + queue.PendingCoins());
  const int adoptedCoins = static_cast<int>(std::min<long long>(coins, 2147483647LL));
  // Rounded to whole cents: 2.50 plus 0.126 pending is 2.626, which becomes 2.63. The half-cent
  // tolerance below then ignores float noise, so a local 2.631 does not count as a change.
  const float adoptedDollars = std::max(0.0f, std::round((serverDollars + queue.PendingDollars()) * 100.0f) / 100.0f);
  const bool coinsDiffer = profile.Coin() != adoptedCoins;
  const bool dollarsDiffer = std::abs(profile.Dollar() - adoptedDollars) >= 0.005f;
  // Each write saves the profile; only a real change is written.
  if (coinsDiffer) profile.SetCoin(adoptedCoins);
  if (dollarsDiffer) profile.SetDollar(adoptedDollars);
  if (coinsDiffer || dollarsDiffer) {
    platform::LogInfo("server: balance corrected to " + std::to_string(adoptedCoins) + " coins");
    data::Utility::MakeToast(BalanceNotice(adoptedCoins, adoptedDollars));
  }
}

void ServerController::AuthHandler(const Message& message) {
  // std::get throws on any other record type, so this handler must only be registered under
  // UserData's name.
  const auto& server = std::get<UserData>(message);
  // profile_ is null when a UserData arrives before SynchroUserData was ever called.
  data::Profile& profile = profile_ ? *profile_ : data::GameData::Instance().MainProfile();
  // Saving the id raises the local version before the comparison.
  profile.SetUserId(server.UserId.value_or(std::string()));
  NetManager* net = Net();
  // The server keeps the balances: the game takes them (plus what it has not sent yet)
  // after the version rule has chosen which copy of the game data wins.
  if (profile.Version() >= server.Version) {
    // A tie goes to the local copy: local 7 against server 7 uploads. Balances are adopted before
    // the upload is filled in, so Coin, Dollar and the game data are read after the correction.
    AdoptBalance(server.Coin, server.Dollar);
    UserData upload;
    upload.UserId = profile.UserId();
    upload.Version = profile.Version();
    upload.Avatar = profile.Avatar();
    upload.UserName = profile.FacebookName();
    upload.Coin = profile.Coin();
    upload.Dollar = profile.Dollar();
    upload.Ads = profile.AdsCount();
    upload.GameData = data::GameData::Instance().ReadStorageJson();
    if (net) net->SendMessage(upload);
  } else {
    // The server's copy is written first so that AdoptBalance has the last word on the balances.
    // Missing or empty game data leaves the local data in place.
    if (server.GameData && !server.GameData->empty()) data::GameData::Instance().WriteStorageJson(*server.GameData);
    AdoptBalance(server.Coin, server.Dollar);
  }
  // What was earned since the last synchronisation goes to the server, which answers
  // with its balances.
  if (net) {
    // Sending does not empty the queue; entries stay pending until BalanceHandler receives their
    // ids, so a lost answer does not drop them.
    EarningsData earnings;
    earnings.UserId = server.UserId;
    earnings.Earnings = EarningsQueue::Instance().PendingJson();
    net->SendMessage(earnings);
  }
  // Cleared first, so a failure code arriving later is not reported as a failure of this
  // synchronisation. The callback runs from a copy because it may call SynchroUserData, which
  // replaces callback_.
  failed_ = nullptr;
  if (auto done = callback_) done();
}

void ServerController::BalanceHandler(const Message& message) {
  const auto& balance = std::get<BalanceData>(message);
  std::vector<std::string> done;
  // A missing or unreadable list yields no ids: nothing is forgotten, but the balance is still
  // adopted.
  const auto ids = nlohmann::json::parse(balance.Done.value_or("[]"), nullptr, false);
  if (ids.is_array())
    for (const auto& id : ids)
      if (id.is_string()) done.push_back(id.get<std::string>());
  // Must come before AdoptBalance, or acknowledged earnings count twice: with 50 pending and a
  // server balance of 150 that includes them, adopting first would give 200 instead of 150.
  EarningsQueue::Instance().Forget(done);
  AdoptBalance(balance.Coin, balance.Dollar);
}

void ServerController::ResultCodeHandler(const Message& message) {
  const auto* result = std::get_if<ResultCode>(&message);
  if (!result) return;
  // Results with a RequestId concern cash-outs and never end a synchronisation. An id other than
  // the stored one is ignored, so a late answer to an earlier request cannot remove a newer one.
  if (result->RequestId) {
    // An answer to the pending cash-out (anything the server itself said) ends it; a local
    // failure code keeps it for a retry.
    if (*result->RequestId != PendingCashOutId()) return;
    platform::Preferences* prefs = platform::Current().prefs;
    if (prefs) prefs->DeleteKey(kPendingCashOutKey);
    return;
  }
  // The server's answer to an upload needs no action; a failure while a synchronisation is
  // outstanding ends it (the authentication it waits for will not come).
  if (!failed_ || result->Code.value_or("") == codes::kSuccess) return;
  callback_ = nullptr;
  if (auto f = std::exchange(failed_, nullptr)) f(result->Code.value_or(""));
}

// Gives an empty string when there are no preferences, no stored request, unreadable JSON or no
// RequestId member.
std::string ServerController::PendingCashOutId() const {
  platform::Preferences* prefs = platform::Current().prefs;
  if (!prefs || !prefs->HasKey(kPendingCashOutKey)) return {};
  const auto pending = nlohmann::json::parse(prefs->GetString(kPendingCashOutKey), nullptr, false);
  return pending.is_object() ? pending.value("RequestId", std::string()) : std::string();
}

std::string ServerController::SendCashOutMsg(int type, const std::string& email) {
  const data::Profile& profile = data::GameData::Instance().MainProfile();
  NetManager* net = Net();
  if (!net) {
    platform::LogError("server: no network manager; the cash-out request is not sent");
    return {};
  }
  // A retry of the request still waiting for its answer keeps its id.
  platform::Preferences* prefs = platform::Current().prefs;
  std::string requestId;
  if (prefs && prefs->HasKey(kPendingCashOutKey)) {
    const auto pending = nlohmann::json::parse(prefs->GetString(kPendingCashOutKey), nullptr, false);
    if (pending.is_object() && pending.value("CashOutType", -1) == type && pending.value("Email", std::string()) == email)
      requestId = pending.value("RequestId", std::string());
  }
  if (requestId.empty()) {
    requestId = NetManager::RandomId();
    // Stored before sending, so the id survives a lost answer. There is one slot: a request with
    // another type or e-mail gets a new id and overwrites the old record. Without preferences,
    // each call gets a new id.
    if (prefs)
      prefs->SetString(kPendingCashOutKey,
                       nlohmann::json{{"RequestId", requestId}, {"CashOutType", type}, {"Email", email}}.dump());
  }
  CashOutData request;
  request.UserId = profile.UserId();
  request.CashOutType = type;
  request.Email = email;
  request.AdsCount = profile.AdsCount();
  request.GameId = net->gameId;
  request.RequestId = requestId;
  net->SendMessage(request);
  return requestId;
}

void RegisterNetworkServices() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  data::OrraGameFramework::RegisterService(kNetworkServiceOrder, [](engine::Node& root) {
    // Added and configured before the controller, whose OnEnable looks for it on this same node.
    auto& net = root.AddComponent<NetManager>();
    net.Configure(ServerSettings::Load());
    root.AddComponent<ServerController>();
  });
}

}  // namespace jollop::server
