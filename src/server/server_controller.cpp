#include "server/server_controller.h"

#include <utility>

#include "data/tables/game_data.h"
#include "data/startup/orra_game_framework.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "platform/log.h"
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
  if (g_instance == this) g_instance = nullptr;
}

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
}

void ServerController::OnDisable() {
  NetManager* net = Net();
  if (!net) return;
  net->RemoveHandler(ResultCode::kName, ServerToClientHandler::Of(this, &ServerController::ResultCodeHandler));
  net->RemoveHandler(UserData::kName, ServerToClientHandler::Of(this, &ServerController::AuthHandler));
}

void ServerController::SynchroUserData(std::function<void()> callback, std::function<void(const std::string&)> failed) {
  callback_ = std::move(callback);
  failed_ = std::move(failed);
  profile_ = &data::GameData::Instance().MainProfile();
  NetManager* net = Net();
  if (!net) {
    platform::LogError("server: no network manager; the profile is not synchronised");
    if (auto f = std::exchange(failed_, nullptr)) f(codes::kNetworkFailure);
    return;
  }
  net->Auth(profile_->FacebookId());
}

void ServerController::AuthHandler(const Message& message) {
  const auto& server = std::get<UserData>(message);
  data::Profile& profile = profile_ ? *profile_ : data::GameData::Instance().MainProfile();
  // Saving the id raises the local version before the comparison.
  profile.SetUserId(server.UserId.value_or(std::string()));
  if (profile.Version() >= server.Version) {
    UserData upload;
    upload.UserId = profile.UserId();
    upload.Version = profile.Version();
    upload.Avatar = profile.Avatar();
    upload.UserName = profile.FacebookName();
    upload.Coin = profile.Coin();
    upload.Dollar = profile.Dollar();
    upload.Ads = profile.AdsCount();
    upload.GameData = data::GameData::Instance().ReadStorageJson();
    if (NetManager* net = Net()) net->SendMessage(upload);
  } else if (server.GameData && !server.GameData->empty()) {
    data::GameData::Instance().WriteStorageJson(*server.GameData);
  }
  failed_ = nullptr;
  if (auto done = callback_) done();
}

void ServerController::ResultCodeHandler(const Message& message) {
  // The server's answer to an upload needs no action; a failure while a synchronisation is
  // outstanding ends it (the authentication it waits for will not come).
  const auto* result = std::get_if<ResultCode>(&message);
  if (!result || !failed_ || result->Code.value_or("") == codes::kSuccess) return;
  callback_ = nullptr;
  if (auto f = std::exchange(failed_, nullptr)) f(result->Code.value_or(""));
}

void ServerController::SendCashOutMsg(int type, const std::string& email) {
  const data::Profile& profile = data::GameData::Instance().MainProfile();
  NetManager* net = Net();
  if (!net) {
    platform::LogError("server: no network manager; the cash-out request is not sent");
    return;
  }
  CashOutData request;
  request.UserId = profile.UserId();
  request.CashOutType = type;
  request.Email = email;
  request.AdsCount = profile.AdsCount();
  request.GameId = net->gameId;
  net->SendMessage(request);
}

void RegisterNetworkServices() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  data::OrraGameFramework::RegisterService(kNetworkServiceOrder, [](engine::Node& root) {
    auto& net = root.AddComponent<NetManager>();
    net.Configure(ServerSettings::Load());
    root.AddComponent<ServerController>();
  });
}

}  // namespace jollop::server
