/*
 * Turns client dollar amounts into whole cents, finds text that holds a NUL character, and moves
 * player balances inside a transaction the caller owns. A balance change takes two steps: Lock
 * reads the row, then Post takes that balance as its starting point, checks the new one and writes
 * it with its ledger entry. Nothing here commits, so both writes stand or fall with the caller's
 * transaction.
 */
#include "ledger.h"

#include <cmath>
#include <type_traits>

namespace jollop::gameserver {
namespace {

bool HasNul(const server::Text& text) { return text && text->find('\0') != std::string::npos; }

}  // namespace

std::optional<std::int64_t> DollarsToCents(double dollars, std::int64_t maxCents) {
  if (!std::isfinite(dollars) || dollars < 0) return std::nullopt;
  const double cents = dollars * 100.0;
  // Compared as a double, before the cast below, because casting a double beyond the 64-bit range
  // is undefined. The half cent leaves room for float noise at the bound.
  if (cents > static_cast<double>(maxCents) + 0.5) return std::nullopt;
  const double whole = std::round(cents);
  // The game keeps dollars in a 32-bit float: 12.34 arrives as 12.3400001525..., so a
  // value counts as two decimals when it is that close to whole cents.
  const double tolerance = std::max(0.01, std::abs(cents) * 1e-6);
  // 12.345 gives 1234.5 cents, which is 0.5 from the nearest whole cent and over the 0.01
  // tolerance, so it is refused.
  if (std::abs(cents - whole) > tolerance) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<std::string> MemberWithNul(const server::Message& message) {
  std::optional<std::string> found;
  auto check = [&found](const char* member, const server::Text& text) {
    if (!found && HasNul(text)) found = member;
  };
  // A message type with no branch here yields nothing, as if it held no NUL, so a new type or text
  // member needs its own check.
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, server::AuthRequest>) {
          check("DeviceId", m.DeviceId);
          check("FacebookId", m.FacebookId);
          check("GameId", m.GameId);
          check("Table", m.Table);
          check("Nonce", m.Nonce);
        } else if constexpr (std::is_same_v<T, server::UserData>) {
          check("UserId", m.UserId);
          check("Table", m.Table);
          check("UserName", m.UserName);
          check("Avatar", m.Avatar);
          check("GameData", m.GameData);
        } else if constexpr (std::is_same_v<T, server::CashOutData>) {
          check("UserId", m.UserId);
          check("Email", m.Email);
          check("GameId", m.GameId);
          check("RequestId", m.RequestId);
        } else if constexpr (std::is_same_v<T, server::EarningsData>) {
          check("UserId", m.UserId);
          check("Earnings", m.Earnings);
        } else if constexpr (std::is_same_v<T, server::ResultCode>) {
          check("Code", m.Code);
        } else if constexpr (std::is_same_v<T, server::RequestCode>) {
          check("UserId", m.UserId);
          check("Code", m.Code);
        } else if constexpr (std::is_same_v<T, server::BalanceData>) {
          check("UserId", m.UserId);
          check("Done", m.Done);
        }
      },
      message);
  return found;
}

std::optional<Balance> Ledger::Lock(Transaction& tx, Database::Dialect dialect, const std::string& userId) {
  const std::string lock = dialect == Database::Dialect::Postgres ? " FOR UPDATE" : "";
  auto rows = tx.Query("SELECT coin, dollar_cents FROM user_data WHERE user_id = $1" + lock, {userId});
  if (rows.empty()) return std::nullopt;
  return Balance{AsInt(rows[0][0]), AsInt(rows[0][1])};
}

// Writes absolute values computed from `before`, not increments, so a stale `before` would
// overwrite another transaction's change.
bool Ledger::Post(Transaction& tx, const std::string& userId, const Balance& before, const Entry& entry,
                  const MoneyBounds& bounds, std::int64_t now, Balance* after) {
  Balance next;
  if (__builtin_add_overflow(before.coins, entry.coinDelta, &next.coins) ||
      __builtin_add_overflow(before.cents, entry.centsDelta, &next.cents))
    return false;
  // With 500 cents and a delta of -700 the result is -200, so this returns false before either
  // statement runs.
  if (next.coins < 0 || next.cents < 0 || next.coins > MoneyBounds::kMaxCoins || next.cents > bounds.maxCents)
    return false;
  tx.Exec("UPDATE user_data SET coin = $2, dollar_cents = $3, updated_at = $4 WHERE user_id = $1",
          {userId, next.coins, next.cents, now});
  tx.Exec(
      "INSERT INTO ledger (user_id, kind, cashout_id, dollar_cents_delta, coin_delta, dollar_cents_after, "
      "coin_after, created_at, reference) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
      {userId, entry.kind, entry.cashOutId ? SqlValue(*entry.cashOutId) : SqlValue(nullptr), entry.centsDelta,
       entry.coinDelta, next.cents, next.coins, now,
       entry.reference.empty() ? SqlValue(nullptr) : SqlValue(entry.reference)});
  // Set only on success; a second Post in the same transaction must start from this balance.
  if (after) *after = next;
  return true;
}

}  // namespace jollop::gameserver
