// A request body as the game server handles it, on an in-memory SQLite store with one
// user: whatever arrives, the answer is a result code, nothing throws past the handler and
// the ledger still balances.
#include <cstdlib>

#include "earnings.h"
#include "fuzz_support.h"
#include "game_store.h"
#include "server/msg.h"
#include "storage/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  static gameserver::ServerConfig config;
  static std::unique_ptr<gameserver::Database> db = [] {
    auto d = gameserver::OpenDatabase("sqlite::memory:");
    gameserver::Migrate(*d);
    return d;
  }();
  static gameserver::GameStore store(*db, config);
  static const std::string user = [] {
    server::AuthRequest auth;
    auth.DeviceId = "device";
    auth.GameId = "com.jollop.game";
    return *store.Authenticate(auth, 1000).data.UserId;
  }();
  try {
    const server::Message message = server::Msg::Parse(fuzz::Text(data, size));
    if (auto* upload = std::get_if<server::UserData>(&message)) store.StoreUserData(user, *upload, 2000);
    else if (auto* cash = std::get_if<server::CashOutData>(&message)) store.CashOut(user, *cash, 2000);
    else if (auto* auth = std::get_if<server::AuthRequest>(&message)) store.Authenticate(*auth, 2000);
    else if (auto* earned = std::get_if<server::EarningsData>(&message))
      gameserver::TakeEarnings(*db, config, user, earned->Earnings.value_or(""), 2000);
  } catch (const server::MessageError&) {
  }
  const gameserver::LedgerCheck check = store.CheckLedger();
  if (check.mismatches || check.duplicateDebits || check.undebitedCashOuts || check.brokenChains) std::abort();
  return 0;
}
