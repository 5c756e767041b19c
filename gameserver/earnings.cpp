/*
 * Turns a client's JSON list of earnings into ledger changes. The whole list is read and checked
 * first, and one unreadable record refuses the message before the database is touched. Then, in
 * one transaction with the user's balance locked, each record is judged by the rule of its kind,
 * posted to the ledger if it changes anything, and stored with its outcome. Those stored rows are
 * what the checks for repeats, levels and daily caps query, so a record also sees the ones before
 * it in the same list.
 */
#include "earnings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game_store.h"

namespace jollop::gameserver {
namespace {

constexpr std::size_t kMaxRecords = 500;
constexpr std::size_t kMaxIdSize = 64;
constexpr int kMaxLevel = 100000;
constexpr std::int64_t kReceiptLifetime = 7 * 24 * 3600;

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

// Returns 64 lower-case hex digits. Receipts are compared as text, so a signature in upper case
// does not verify.
std::string HmacSha256(const std::string& key, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &size);
  return Hex(digest, size);
}

// Leaves out the dot, which separates the parts of a receipt. The bytes are read as unsigned
// because isalnum is undefined for negative values.
bool PlainId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdSize) return false;
  for (unsigned char ch : id)
    if (!std::isalnum(ch) && ch != '-' && ch != '_') return false;
  return true;
}

// One record as sent; `member` names what is wrong when it cannot be read at all.
struct Record {
  std::string id, kind, receipt;
  std::int64_t coins = 0;
  double dollars = 0;
  std::optional<std::int64_t> level, stars;
};

// Returns an empty string for a readable record, else the path of the member at fault, such as
// "Earnings[2].Coin". A null member counts as absent. Whether the values are allowed is decided
// later, in TakeEarnings.
std::string ReadRecord(const nlohmann::json& j, std::size_t index, Record& r) {
  const std::string at = "Earnings[" + std::to_string(index) + "].";
  if (!j.is_object()) return "Earnings[" + std::to_string(index) + "]";
  auto text = [&](const char* member, std::string& out, bool required) -> bool {
    auto it = j.find(member);
    if (it == j.end() || it->is_null()) return !required;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return out.find('\0') == std::string::npos;
  };
  auto integer = [&](const char* member, std::optional<std::int64_t>& out) -> bool {
    auto it = j.find(member);
    if (it == j.end() || it->is_null()) return true;
    // Large unsigned values are stopped before the conversion below: 18446744073709551615 would
    // turn into -1 there and pass the range check. A number with a fraction part, even 5.0, is
    // refused as well.
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > 2147483647u)) return false;
    const auto v = it->get<std::int64_t>();
    if (v < -2147483647 - 1 || v > 2147483647) return false;
    out = v;
    return true;
  };
  if (!text("Id", r.id, true) || !PlainId(r.id)) return at + "Id";
  if (!text("Kind", r.kind, true) || r.kind.empty() || r.kind.size() > 32) return at + "Kind";
  if (!text("Receipt", r.receipt, false) || r.receipt.size() > 512) return at + "Receipt";
  std::optional<std::int64_t> coins;
  if (!integer("Coin", coins)) return at + "Coin";
  r.coins = coins.value_or(0);
  if (auto it = j.find("Dollar"); it != j.end() && !it->is_null()) {
    if (!it->is_number()) return at + "Dollar";
    r.dollars = it->get<double>();
  }
  if (!integer("Level", r.level)) return at + "Level";
  if (!integer("Stars", r.stars)) return at + "Stars";
  return {};
}

std::int64_t Count(Transaction& tx, const std::string& sql, const std::vector<SqlValue>& params) {
  auto rows = tx.Query(sql, params);
  return rows.empty() ? 0 : AsInt(rows[0][0]);
}

}  // namespace

std::string SignAdReceipt(const std::string& key, const std::string& rewardId, const std::string& userId,
                          std::int64_t time) {
  const std::string body = "r1." + rewardId + "." + userId + "." + std::to_string(time);
  return body + "." + HmacSha256(key, body);
}

// Proves only that the key's holder signed the text. The caller still has to check the user, the
// age and whether the reward was used before. Without a key no receipt verifies.
std::optional<AdReceipt> VerifyAdReceipt(const std::string& key, const std::string& receipt) {
  if (key.empty()) return std::nullopt;
  // The signed text has dots of its own, so the signature starts after the last one.
  const auto cut = receipt.rfind('.');
  if (cut == std::string::npos) return std::nullopt;
  const std::string body = receipt.substr(0, cut), signature = receipt.substr(cut + 1);
  const std::string expected = HmacSha256(key, body);
  // CRYPTO_memcmp needs equal lengths, hence the size test first. Its running time does not tell
  // where the first difference lies.
  if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  // "r1.ad7.u3.1000" splits into four parts. A dot inside the user id would make five, and the
  // receipt would be refused.
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const auto dot = body.find('.', from);
    parts.push_back(body.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts.size() != 4 || parts[0] != "r1" || !PlainId(parts[1])) return std::nullopt;
  AdReceipt r;
  r.rewardId = parts[1];
  r.userId = parts[2];
  try {
    r.time = std::stoll(parts[3]);
  } catch (...) {
    return std::nullopt;
  }
  return r;
}

EarningsOutcome TakeEarnings(Database& db, const ServerConfig& config, const std::string& userId,
                             const std::string& earningsJson, std::int64_t now) {
  EarningsOutcome out;
  // With exceptions turned off, bad JSON gives a discarded value, which is not an array, so it
  // shares the refusal below. An empty array is fine and just returns the balance.
  const auto list = nlohmann::json::parse(earningsJson, nullptr, false);
  if (!list.is_array() || list.size() > kMaxRecords) {
    out.code = codes::kBadRequest;
    out.member = "Earnings";
    return out;
  }
  std::vector<Record> records(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (std::string bad = ReadRecord(list[i], i, records[i]); !bad.empty()) {
      out.code = codes::kBadRequest;
      out.member = bad;
      return out;
    }
  }
  const MoneyBounds bounds{std::int64_t{config.maxDollars} * 100};
  // Whole days of 86400 seconds: 172799 is still day 1, 172800 is day 2.
  const std::int64_t day = now / 86400;  // the server's day, by its own clock
  db.Run([&](Transaction& tx) {
    // Starts afresh, so that a repeated run of the lambda would not add to the counts and ids of
    // the one before.
    out = {};
    out.code = codes::kSuccess;
    auto locked = Ledger::Lock(tx, db.dialect(), userId);
    if (!locked) {
      out.code = codes::kUnauthorized;
      return;
    }
    // The running balance: each successful post updates it, and the next record is judged against
    // the result.
    Balance balance = *locked;
    for (const Record& r : records) {
      // Listed before any check, since refused and known records are settled too and need not be
      // sent again.
      out.done.push_back(r.id);
      if (Count(tx, "SELECT COUNT(*) FROM earnings WHERE user_id = $1 AND earning_id = $2", {userId, r.id}) > 0)
        continue;  // already taken: credited or refused once, never again
      std::string status = "credited";
      std::int64_t coins = 0, cents = 0;
      auto refuse = [&status](const char* why) { status = std::string("refused: ") + why; };
      // Converts the size only; the sign is judged below, where a spend must not be positive and
      // an earning not negative.
      const auto amount = DollarsToCents(std::abs(r.dollars), bounds.maxCents);
      if (!amount) {
        refuse("dollar value out of range");
      } else if (r.kind == "spend") {
        // Spending lowers the balance, down to 0 at most.
        if (r.coins > 0 || r.dollars > 0) refuse("a spend is not positive");
        else {
          // Spending 80 coins (-80) from a balance of 50 gives -min(80, 50) = -50. The status
          // "spent" keeps such rows out of the sums and checks below, which look for "credited".
          coins = -std::min(-r.coins, balance.coins);
          cents = -std::min(*amount, balance.cents);
          status = "spent";
        }
      } else if (auto rule = config.earningRules.find(r.kind); rule == config.earningRules.end()) {
        refuse("unknown kind");
      } else if (r.coins < 0 || r.dollars < 0) {
        refuse("a negative earning");
      } else {
        const EarningRule& rule_ = rule->second;
        bool advert = false;
        // A receipt that fails a check does not refuse the record by itself; the record is then
        // treated as one without an advert.
        if (!r.receipt.empty()) {
          auto receipt = VerifyAdReceipt(config.adReceiptKey, r.receipt);
          // The receipt must be this user's, unused, at most 7 days old and no more than 300
          // seconds ahead of the server's clock. Storing its id in the same transaction stops a
          // later record in the list from using it again.
          if (receipt && receipt->userId == userId && receipt->time <= now + 300 &&
              receipt->time >= now - kReceiptLifetime &&
              Count(tx, "SELECT COUNT(*) FROM ad_receipts WHERE receipt_id = $1", {receipt->rewardId}) == 0) {
            tx.Exec("INSERT INTO ad_receipts (receipt_id, user_id, used_at) VALUES ($1, $2, $3)",
                    {receipt->rewardId, userId, now});
            advert = true;
          }
        }
        const std::int64_t factor = advert ? 2 : 1;
        const bool levelKind = r.kind == "level" || r.kind == "pass" || r.kind == "dollar";
        // The order matters: level and stars are known to be present before the queries further
        // down read them. A level pays again only for more stars: after a credited 2, a record
        // with 3 passes and one with 1 or 2 is refused.
        if (rule_.needsReceipt && !advert) refuse("no verified advert receipt");
        else if (levelKind && (!r.level || *r.level < 1 || *r.level > kMaxLevel)) refuse("no level");
        else if (r.kind == "level" && (!r.stars || *r.stars < 1 || *r.stars > 3)) refuse("no stars");
        else if (r.kind == "level" &&
                 Count(tx,
                       "SELECT COUNT(*) FROM earnings WHERE user_id = $1 AND kind = 'level' AND level = $2 AND "
                       "stars >= $3 AND status = 'credited'",
                       {userId, *r.level, *r.stars}) > 0)
          refuse("no star improvement on this level");
        else if ((r.kind == "pass" || r.kind == "dollar") &&
                 Count(tx,
                       "SELECT COUNT(*) FROM earnings WHERE user_id = $1 AND kind = $2 AND level = $3 AND "
                       "status = 'credited'",
                       {userId, r.kind, *r.level}) > 0)
          refuse("this level has paid it already");
        else if (r.kind == "signin" &&
                 Count(tx,
                       "SELECT COUNT(*) FROM earnings WHERE user_id = $1 AND kind = 'signin' AND day = $2 AND "
                       "status = 'credited'",
                       {userId, day}) > 0)
          refuse("signed in today already");
        else {
          auto today = tx.Query(
              "SELECT COALESCE(SUM(coin_delta), 0), COALESCE(SUM(dollar_cents_delta), 0) FROM earnings WHERE "
              "user_id = $1 AND kind = $2 AND day = $3 AND status = 'credited'",
              {userId, r.kind, day});
          // A record pays at most what one record of its kind may (twice that after an
          // advert), and what is left of the kind's daily cap.
          const std::int64_t coinsLeft = std::max<std::int64_t>(0, rule_.dailyCoins - AsInt(today.at(0)[0]));
          const std::int64_t centsLeft = std::max<std::int64_t>(0, rule_.dailyCents - AsInt(today.at(0)[1]));
          // The smallest limit wins: a claim of 500 coins, a rule of 100 doubled by an advert and
          // 150 left for the day give min(500, 200, 150) = 150.
          coins = std::min({r.coins, std::int64_t{rule_.coins} * factor, coinsLeft});
          cents = std::min({*amount, std::int64_t{rule_.cents} * factor, centsLeft});
          // Refused only if something was claimed and neither coins nor cents can be paid. A claim
          // of nothing stays credited with 0.
          if ((r.coins > 0 || *amount > 0) && coins == 0 && cents == 0) refuse("over the daily cap");
        }
      }
      // A record that moves no money skips the ledger but still gets its row below.
      if (coins != 0 || cents != 0) {
        Ledger::Entry entry{status == "spent" ? "spend" : "earning", std::nullopt, r.kind + ":" + r.id, coins, cents};
        if (!Ledger::Post(tx, userId, balance, entry, bounds, now, &balance)) {
          refuse("the balance would leave its bounds");
          // Zeroed so that the row stored below does not count money that was never posted.
          coins = cents = 0;
        }
      }
      if (status.starts_with("refused")) ++out.refused;
      else ++out.credited;
      // Refused records are stored too, which is how a resent id is recognised. The row holds the
      // amounts granted, not those claimed, so the daily sums add up what was paid.
      tx.Exec(
          "INSERT INTO earnings (user_id, earning_id, kind, level, stars, day, coin_delta, dollar_cents_delta, "
          "status, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          {userId, r.id, r.kind, r.level ? SqlValue(*r.level) : SqlValue(nullptr),
           r.stars ? SqlValue(*r.stars) : SqlValue(nullptr), day, coins, cents, status, now});
    }
    out.balance = balance;
  });
  return out;
}

}  // namespace jollop::gameserver
