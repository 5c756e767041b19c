#pragma once
// The one conversation the game holds with its server: the user-data synchronisation
// (authenticate, then upload the local profile or adopt the server's copy by version),
// and the cash-out request.
#include <functional>

#include "engine/core/component.h"
#include "server/msg.h"

namespace jollop::data { class Profile; }

namespace jollop::server {

class NetManager;

class ServerController : public engine::Component {
 public:
  // The controller that exists now (set when created, cleared when destroyed).
  static ServerController* Instance();

  // Authenticates with the profile's Facebook id; when the server's UserData arrives the
  // newer copy wins and `callback` runs. A failed authentication never calls it: `failed`
  // runs instead, with the result code (a local one for a network failure).
  void SynchroUserData(std::function<void()> callback, std::function<void(const std::string& code)> failed = {});
  // Sends a CashOutData for the profile: type 0..2 a gift card, 3 the PayPal cash-out.
  void SendCashOutMsg(int type, const std::string& email);

  void AuthHandler(const Message& message);
  void ResultCodeHandler(const Message& message);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  NetManager* Net() const;
  std::function<void()> callback_;
  std::function<void(const std::string&)> failed_;  // while a synchronisation is outstanding
  data::Profile* profile_ = nullptr;
};

// Adds the network manager and the server controller to the framework root during
// start-up, configured from the settings; safe to call more than once.
void RegisterNetworkServices();

}  // namespace jollop::server
