#pragma once
// The server's own account of every player's coins and dollars. The balance columns of
// user_data change only through Ledger::Post, which writes the ledger entry beside it,
// so the balance is always the sum of the player's entries; nothing a client uploads is
// taken as a balance.
#include <cstdint>
#include <optional>
#include <string>

#include "server/msg.h"
#include "storage/database.h"

namespace jollop::gameserver {

struct Balance {
  std::int64_t coins = 0;
  std::int64_t cents = 0;
};

// The bounds every money value lives in.
struct MoneyBounds {
  std::int64_t maxCents;  // the highest dollar balance, in cents
  static constexpr std::int64_t kMaxCoins = 2147483647;  // INT_MAX
};

// Dollars as whole cents when they are a plain amount of at most two decimals from 0 to
// the bound; nothing otherwise (negative, not finite, too large, a third decimal).
std::optional<std::int64_t> DollarsToCents(double dollars, std::int64_t maxCents);

// The first text member of the message that holds a NUL character, or nothing. Such a
// text is refused: PostgreSQL cannot store it and would cut it short, SQLite would keep
// it and compare it differently, so both stores refuse it alike.
std::optional<std::string> MemberWithNul(const server::Message& message);

class Ledger {
 public:
  // The player's balance, with the row locked for the rest of the transaction where the
  // store knows row locks. Nothing for an unknown user.
  static std::optional<Balance> Lock(Transaction& tx, Database::Dialect dialect, const std::string& userId);

  // Adds the deltas to the balance and writes the entry. False (and nothing written) when
  // the result would leave the bounds: below 0, above the maxima, or past the integer range.
  struct Entry {
    std::string kind;  // "earning", "spend", "cashout", "refund", "adjust", "opening"
    std::optional<std::int64_t> cashOutId;
    std::string reference;
    std::int64_t coinDelta = 0;
    std::int64_t centsDelta = 0;
  };
  static bool Post(Transaction& tx, const std::string& userId, const Balance& before, const Entry& entry,
                   const MoneyBounds& bounds, std::int64_t now, Balance* after = nullptr);
};

}  // namespace jollop::gameserver
