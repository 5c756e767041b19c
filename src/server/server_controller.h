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
  // The request carries a unique RequestId, kept in the preferences with the request
  // until the server has answered it, so that a retry after a lost answer (the same type
  // and e-mail) sends the same id and is paid once. Returns the id.
  std::string SendCashOutMsg(int type, const std::string& email);
  // The id of the cash-out still waiting for the server's answer, if any.
  std::string PendingCashOutId() const;

  void AuthHandler(const Message& message);
  void ResultCodeHandler(const Message& message);
  // The server's answer to the earnings sent at a synchronisation.
  void BalanceHandler(const Message& message);

  // The notice shown when the server's balance differs from the game's, with the
  // balances adopted (coins, then dollars with two decimals).
  static std::string BalanceNotice(int coins, float dollars);
  static constexpr const char* kPendingCashOutKey = "cashout_pending_request";

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  NetManager* Net() const;
  // Makes the profile's balances the server's plus what the earnings queue still holds,
  // with a short notice when that changed them.
  void AdoptBalance(int serverCoins, float serverDollars);
  std::function<void()> callback_;
  std::function<void(const std::string&)> failed_;  // while a synchronisation is outstanding
  data::Profile* profile_ = nullptr;
};

// Adds the network manager and the server controller to the framework root during
// start-up, configured from the settings; safe to call more than once.
void RegisterNetworkServices();

}  // namespace jollop::server
