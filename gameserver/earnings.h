#pragma once
// Earning records: what the game says it earned or spent since its last synchronisation.
// The server credits a record only within the rules it knows for the record's kind (the
// most one record may pay, once per level or star improvement, once per server day, a
// daily cap, a verified advert receipt), and each record id counts once, so a resent
// queue is harmless. Spending lowers the balance, never below 0.
#include <cstdint>
#include <string>
#include <vector>

#include "ledger.h"
#include "server_config.h"
#include "storage/database.h"

namespace jollop::gameserver {

struct EarningsOutcome {
  std::string code;        // codes::kSuccess, or why the whole message was refused
  std::string member;      // for a refusal, the member at fault
  Balance balance;         // the balance after the records
  std::vector<std::string> done;  // ids the client may forget: credited, known, refused
  int credited = 0;
  int refused = 0;
};

// Takes the JSON array text of earning records for the user, in one transaction.
EarningsOutcome TakeEarnings(Database& db, const ServerConfig& config, const std::string& userId,
                             const std::string& earningsJson, std::int64_t now);

// The signed receipt the ad network gives for a rewarded advert watched to its end:
// "r1.REWARD.USER.TIME.SIGNATURE", SIGNATURE the hex HMAC-SHA256 under the receipt key of
// the text before it. The reward id is taken once.
std::string SignAdReceipt(const std::string& key, const std::string& rewardId, const std::string& userId,
                          std::int64_t time);
struct AdReceipt {
  std::string rewardId, userId;
  std::int64_t time = 0;
};
// The receipt's parts when its signature verifies under the key; nothing otherwise.
std::optional<AdReceipt> VerifyAdReceipt(const std::string& key, const std::string& receipt);

}  // namespace jollop::gameserver
