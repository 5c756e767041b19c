/*
 * Screens incoming messages: one function names the first member out of range, the other gives the
 * reason an AuthRequest is refused. Message kinds without a check here pass.
 */
#include "money_checks.h"

#include "game_store.h"
#include "ledger.h"

namespace jollop::gameserver {

std::optional<std::string> MemberOutOfBounds(const server::Message& message, const ServerConfig& config) {
  const std::int64_t maxCents = std::int64_t{config.maxDollars} * 100;
  if (const auto* data = std::get_if<server::UserData>(&message)) {
    if (data->Version < 0) return "Version";
    if (data->Coin < 0) return "Coin";
    // No result from the conversion means the amount cannot be taken as cents up to maxCents.
    if (!DollarsToCents(data->Dollar, maxCents)) return "Dollar";
    if (data->Ads < 0) return "Ads";
  } else if (const auto* cash = std::get_if<server::CashOutData>(&message)) {
    if (cash->CashOutType < 0 || cash->CashOutType > 3) return "CashOutType";
    if (cash->AdsCount < 0) return "AdsCount";
  }
  return std::nullopt;
}

std::string CheckAuthFreshness(const server::AuthRequest& auth, const ServerConfig& config, GameStore& store,
                               std::int64_t now) {
  if (!auth.Time && !auth.Nonce) {
    return config.acceptLegacyAuth ? std::string() : "no signed Time and Nonce (acceptLegacyAuth is off)";
  }
  if (!auth.Time || !auth.Nonce) return "Time and Nonce come together";
  if (auth.Nonce->size() < 16 || auth.Nonce->size() > 64) return "a Nonce of 16 to 64 characters";
  // The distance counts in both directions: with now at 1000 and a window of 60, times from 940 to
  // 1060 pass.
  const std::int64_t skew = *auth.Time > now ? *auth.Time - now : now - *auth.Time;
  if (skew > config.authTimeWindowSeconds) return "Time outside the window";
  // Taken last, so a request refused above does not use up its nonce.
  if (!store.TakeNonce(*auth.Nonce, now, config.authTimeWindowSeconds)) return "Nonce seen before (a replay)";
  return {};
}

}  // namespace jollop::gameserver
