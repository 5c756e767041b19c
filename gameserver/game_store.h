#pragma once
// The server's records and money rules on top of the database: devices and their user
// ids, access tokens, the stored user data with its history, the ledger and the payout
// queue, and the shared rate counters. Every operation is one transaction, so several
// server instances can share one database.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
};

struct LedgerCheck {
  std::int64_t users = 0;
  std::int64_t mismatches = 0;         // users whose ledger sum differs from their balance
  std::int64_t duplicateDebits = 0;    // cash-outs debited more than once
  std::int64_t undebitedCashOuts = 0;  // pending or paid cash-outs without their debit
};

class GameStore {
 public:
  GameStore(Database& db, const ServerConfig& config) : db_(db), config_(config) {}

  // The user of this device and game, created on first sight, with the stored data (a
  // fresh record of version 0 for a new user) and a fresh access token.
  struct AuthResult {
    server::UserData data;
    std::string token;
  };
  AuthResult Authenticate(const server::AuthRequest& request, std::int64_t now);

  // The user id an access token belongs to while it is valid.
  std::optional<std::string> UserForToken(const std::string& token, std::int64_t now);

  // Keeps the upload when its Version is at least the stored one (with a history row and
  // a ledger row for the balance change); otherwise refuses it with kStale.
  std::string StoreUserData(const std::string& userId, const server::UserData& upload, std::int64_t now);

  // Checks the cash-out against the ledger and queues it; a repeat of an accepted request
  // answers success again without a second debit.
  std::string CashOut(const std::string& userId, const server::CashOutData& request, std::int64_t now);

  // One more hit on the counter `bucket` in the current window; false past `limit`. On
  // PostgreSQL the counters are shared by every instance and committed without waiting
  // for the disk; a SQLite database is served by one process, which counts in memory.
  bool Allow(const std::string& bucket, int limit, int windowSeconds, std::int64_t now);

  // Operator's work on the payout queue.
  std::vector<CashOutRecord> ListCashOuts(const std::string& status);
  // pending -> paid. False when there is no such pending request.
  bool Approve(std::int64_t id, std::int64_t now);
  // pending -> rejected, and the amount goes back to the user's balance.
  bool Reject(std::int64_t id, std::int64_t now);

  // The stored history of a user's data, newest first: (history id, version, source).
  struct HistoryEntry {
    std::int64_t id;
    std::int64_t version;
    std::string source;
    std::int64_t createdAt;
  };
  std::vector<HistoryEntry> History(const std::string& userId);
  // Makes the history entry the stored copy again, as a new version above the current.
  bool Rollback(const std::string& userId, std::int64_t historyId, std::int64_t now);

  LedgerCheck CheckLedger();

  static std::string HashToken(const std::string& token);

  Database& database() { return db_; }

 private:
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
