#pragma once
// The server's records and money rules on top of the database: devices and their user
// ids, access tokens, the stored user data with its history, the ledger and the payout
// queue, and the shared rate counters. Every operation is one transaction, so several
// server instances can share one database.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger.h"
#include "server/msg.h"
#include "server_config.h"
#include "storage/database.h"

namespace jollop::gameserver {

// Failure codes the server answers besides "1005" (success). The client makes "1000",
// "1001" and "1009" itself, so the server never uses those.
namespace codes {
inline constexpr const char* kSuccess = "1005";
inline constexpr const char* kBadRequest = "1002";      // not JSON, wrong member types, bad values
inline constexpr const char* kUnauthorized = "1003";    // bad signature, missing, expired or foreign token
inline constexpr const char* kUnknownMessage = "1004";  // a name this endpoint does not take
inline constexpr const char* kInsufficient = "1006";    // the ledger cannot cover the cash-out
inline constexpr const char* kRateLimited = "1007";
inline constexpr const char* kStale = "1008";           // an upload older than the stored copy
inline constexpr const char* kServerError = "1010";
}  // namespace codes

struct CashOutRecord {
  std::int64_t id = 0;
  std::string userId;
  int type = 0;
  std::string email;
  int adsCount = 0;
  std::int64_t dollarCents = 0;
  std::int64_t coins = 0;
  std::string status;  // "pending", "paid", "rejected"
  std::int64_t createdAt = 0;
  std::string requestId;  // empty for a request of an older client
};

struct LedgerCheck {
  std::int64_t users = 0;
  std::int64_t mismatches = 0;         // users whose ledger sum differs from their balance
  std::int64_t duplicateDebits = 0;    // cash-outs debited more than once
  std::int64_t undebitedCashOuts = 0;  // pending or paid cash-outs without their debit
  std::int64_t refundsOfUnrejected = 0;  // refunds of a cash-out that is not rejected, or twice
  std::int64_t brokenChains = 0;  // entries whose balance after is not the running sum
};

class GameStore {
 public:
  GameStore(Database& db, const ServerConfig& config) : db_(db), config_(config) {}

  // The user of this device and game, created on first sight, with the stored data (a
  // fresh record of version 0 for a new user) and a fresh access token. Signing in a known
  // user writes nothing (unless its Facebook id changed, and then only when the store can
  // write), so it works on a full disk.
  struct AuthResult {
    server::UserData data;
    std::string token;
  };
  AuthResult Authenticate(const server::AuthRequest& request, std::int64_t now);

  // The user id an access token belongs to while it is valid. Tokens carry the user and
  // their expiry under an HMAC of the key every server on the database shares, so checking
  // one reads nothing; tokens of older servers (random, stored as a hash) are looked up.
  std::optional<std::string> UserForToken(const std::string& token, std::int64_t now);

  // Loads the token key, making it on the first start of a database. Done by `serve`
  // before it listens; otherwise at the first token.
  void PrepareTokenKey();

  // Keeps the upload's game data when its Version is at least the stored one (with a
  // history row); otherwise refuses it with kStale. Its Coin and Dollar never change the
  // balances: those are the ledger's.
  std::string StoreUserData(const std::string& userId, const server::UserData& upload, std::int64_t now);

  // Checks the cash-out against the ledger, queues it and debits it. The same RequestId
  // again is answered as before and paid once; a request without one (an older client)
  // that repeats the type and e-mail of one accepted within the repeat window is that one.
  std::string CashOut(const std::string& userId, const server::CashOutData& request, std::int64_t now);

  // One more hit on the counter `bucket` in the current window; false past `limit`. On
  // PostgreSQL the counters are shared by every instance and committed without waiting
  // for the disk; a SQLite database is served by one process, which counts in memory.
  bool Allow(const std::string& bucket, int limit, int windowSeconds, std::int64_t now);

  // Operator's work on the payout queue. Each action below writes its audit row (by
  // `actor`, with the state before and after) in its own transaction: both or neither.
  std::vector<CashOutRecord> ListCashOuts(const std::string& status);
  // pending -> paid. False when there is no such pending request.
  bool Approve(std::int64_t id, std::int64_t now, const std::string& actor);
  // pending -> rejected, and a refund entry puts the amount back on the user's balance.
  bool Reject(std::int64_t id, std::int64_t now, const std::string& actor);

  // The operator's explicit ledger entry (kind "adjust"), the only way besides the rules
  // to change a balance. False for an unknown user or a result outside the bounds.
  bool Adjust(const std::string& userId, std::int64_t coinDelta, std::int64_t centsDelta, const std::string& note,
              std::int64_t now, const std::string& actor, Balance* after = nullptr);

  // The user's balance as the ledger has it; nothing for an unknown user.
  std::optional<Balance> BalanceOf(const std::string& userId);

  // Takes the single-use nonce of an AuthRequest; false when it was seen within the last
  // `windowSeconds`.
  bool TakeNonce(const std::string& nonce, std::int64_t now, int windowSeconds);

  // The stored history of a user's data, newest first: (history id, version, source).
  struct HistoryEntry {
    std::int64_t id;
    std::int64_t version;
    std::string source;
    std::int64_t createdAt;
  };
  std::vector<HistoryEntry> History(const std::string& userId);
  struct LedgerEntry {
    std::int64_t id;
    std::string kind;
    std::optional<std::int64_t> cashOutId;
    std::string reference;
    std::int64_t coinDelta, centsDelta, coinAfter, centsAfter, createdAt;
  };
  std::vector<LedgerEntry> LedgerOf(const std::string& userId);
  std::vector<CashOutRecord> CashOutsOf(const std::string& userId);
  // Makes the history entry's game data the stored copy again, as a new version above the
  // current. The balances stay as the ledger has them: money paid out is not restored.
  bool Rollback(const std::string& userId, std::int64_t historyId, std::int64_t now, const std::string& actor);

  LedgerCheck CheckLedger();

  static std::string HashToken(const std::string& token);
  // A token of `userId` valid until `expiresAt`, signed with `key`.
  static std::string SignToken(const std::string& key, const std::string& userId, std::int64_t expiresAt);
  Database& database() { return db_; }

 private:
  const std::string& TokenKey();
  std::mutex tokenKeyMutex_;
  std::string tokenKey_;
  // The "memory" nonce store, and with the "database" store the nonces taken while the
  // store could not write (written once it can again).
  std::mutex nonceMutex_;
  std::map<std::string, std::int64_t> nonces_;
  std::map<std::string, std::int64_t> unwrittenNonces_;
  MoneyBounds Bounds() const { return {std::int64_t{config_.maxDollars} * 100}; }
  Database& db_;
  const ServerConfig& config_;
  struct Counter {
    std::int64_t windowStart = 0;
    std::int64_t count = 0;
    int windowSeconds = 0;
  };
  std::mutex countersMutex_;
  std::unordered_map<std::string, Counter> counters_;
};

std::string RandomHex(std::size_t bytes);

}  // namespace jollop::gameserver
