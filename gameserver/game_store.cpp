#include "game_store.h"

#include "audit.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace jollop::gameserver {
namespace {

using server::UserData;

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

SqlValue TextOrNull(const server::Text& t) { return t ? SqlValue(*t) : SqlValue(nullptr); }
server::Text Cell(const std::optional<std::string>& c) { return c; }

// True when the cell holds the value (NULL for null, integers as their decimal text).
// Signed access tokens: "1.USER.EXPIRES.MAC", the MAC an HMAC-SHA256 of what precedes it.
constexpr std::string_view kTokenForm = "1.";

std::string TokenMac(const std::string& key, std::string_view signedPart) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(signedPart.data()),
       signedPart.size(), mac, &size);
  return Hex(mac, size);
}

bool Same(const std::optional<std::string>& cell, const SqlValue& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return !cell;
  if (!cell) return false;
  if (auto* i = std::get_if<std::int64_t>(&value)) return *cell == std::to_string(*i);
  return *cell == std::get<std::string>(value);
}

// Makes `values` ($1 user, $2 version, $3 table, $4 coin, $5 cents, $6 ads, $7 name, $8 avatar,
// $9 game data, $10 time) the stored copy and keeps it in the history under `source`. A
// copy identical to the stored one only moves the version: no new history row. The
// history keeps the newest `keep` rows of the user (up to 7 more between prunings), and
// every row that was the stored copy when one of the user's cash-outs was made (the
// cash-out's history_id, set at the next change of the copy, before anything is dropped).
// `stored` is the stored copy's row as kStoredCopy reads it, when the caller read it already.
constexpr const char* kStoredCopy =
    "SELECT table_name, coin, dollar_cents, ads, user_name, avatar, game_data, version FROM user_data WHERE user_id = $1";

void WriteUserData(Transaction& tx, const std::vector<SqlValue>& values, const std::string& source, int keep,
                   const SqlRow* stored = nullptr) {
  std::vector<SqlRow> read;
  if (!stored) {
    read = tx.Query(kStoredCopy, {values[0]});
    if (!read.empty()) stored = &read[0];
  }
  bool identical = stored != nullptr;
  for (std::size_t i = 0; identical && i < 7; ++i) identical = Same((*stored)[i], values[i + 2]);
  if (identical) {
    tx.Exec("UPDATE user_data SET version = $2, updated_at = $3 WHERE user_id = $1", {values[0], values[1], values[9]});
    return;
  }
  tx.Exec(
      "UPDATE user_data SET version = $2, table_name = $3, coin = $4, dollar_cents = $5, ads = $6, "
      "user_name = $7, avatar = $8, game_data = $9, updated_at = $10 WHERE user_id = $1",
      values);
  // Cash-outs made since the last change name the copy stored until now.
  tx.Exec(
      "UPDATE cashouts SET history_id = (SELECT MAX(id) FROM user_data_history WHERE user_id = $1) "
      "WHERE user_id = $1 AND history_id IS NULL",
      {values[0]});
  std::vector<SqlValue> history = values;
  history.emplace_back(source);
  tx.Exec(
      "INSERT INTO user_data_history (user_id, version, table_name, coin, dollar_cents, ads, user_name, avatar, "
      "game_data, created_at, source) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
      history);
  // Pruned at every eighth version (so at most `keep` + 8 rows), which spares most uploads
  // the extra statement.
  const auto* version = std::get_if<std::int64_t>(&values[1]);
  if (version && *version % 8 != 0) return;
  tx.Exec(
      "DELETE FROM user_data_history WHERE user_id = $1 AND id < (SELECT MIN(id) FROM (SELECT id FROM "
      "user_data_history WHERE user_id = $1 ORDER BY id DESC LIMIT $2) AS newest) AND id NOT IN (SELECT history_id "
      "FROM cashouts WHERE user_id = $1 AND history_id IS NOT NULL)",
      {values[0], std::int64_t{keep}});
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
  return Hex(buffer.data(), bytes);
}

std::string GameStore::HashToken(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
  return Hex(digest, size);
}

std::string GameStore::SignToken(const std::string& key, const std::string& userId, std::int64_t expiresAt) {
  std::string token = std::string(kTokenForm) + userId + "." + std::to_string(expiresAt);
  token += "." + TokenMac(key, token);
  return token;
}

void GameStore::PrepareTokenKey() {
  TokenKey();
  // Rows of the random tokens older servers stored are no longer made; the expired go.
  try {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    db_.Run([&](Transaction& tx) { tx.Exec("DELETE FROM access_tokens WHERE expires_at <= $1", {now}); });
  } catch (const DatabaseError&) {
    // A full disk: they go at a later start.
  }
}

const std::string& GameStore::TokenKey() {
  {
    std::lock_guard lock(tokenKeyMutex_);
    if (!tokenKey_.empty()) return tokenKey_;
  }
  // The store is asked without the lock held: a request's fiber suspends in Run, and
  // another fiber of its thread may come here meanwhile. Those asking at once read or
  // offer together and all keep the key stored first.
  std::string key;
  auto read = [&] {
    db_.Run([&](Transaction& tx) {
      const auto rows = tx.Query("SELECT value FROM server_keys WHERE name = 'token'");
      key = rows.empty() ? std::string() : rows[0][0].value_or("");
    });
  };
  read();
  if (key.empty()) {
    // Servers starting together each offer a key; all of them keep the one stored first.
    const std::string offer = RandomHex(32);
    db_.Run([&](Transaction& tx) {
      tx.Exec("INSERT INTO server_keys (name, value) VALUES ('token', $1) ON CONFLICT (name) DO NOTHING", {offer});
    });
    read();
  }
  if (key.size() < 32) throw std::runtime_error("the access token key is missing from the database");
  std::lock_guard lock(tokenKeyMutex_);
  if (tokenKey_.empty()) tokenKey_ = key;
  return tokenKey_;
}

GameStore::AuthResult GameStore::Authenticate(const server::AuthRequest& request, std::int64_t now) {
  const std::string& key = TokenKey();
  AuthResult result;
  bool mayWrite = true;  // false: the store cannot write, so a known user is only read
  bool known = false;
  auto work = [&](Transaction& tx) {
    const std::string device = request.DeviceId.value_or("");
    const std::string game = request.GameId.value_or("");
    auto rows = tx.Query("SELECT user_id, facebook_id FROM users WHERE device_id = $1 AND game_id = $2", {device, game});
    std::string userId;
    known = !rows.empty();
    if (!known) {
      userId = RandomHex(12);
      tx.Exec(
          "INSERT INTO users (user_id, device_id, game_id, table_name, facebook_id, created_at) "
          "VALUES ($1, $2, $3, $4, $5, $6)",
          {userId, device, game, TextOrNull(request.Table), TextOrNull(request.FacebookId), now});
      tx.Exec(
          "INSERT INTO user_data (user_id, version, table_name, coin, dollar_cents, ads, updated_at) "
          "VALUES ($1, 0, $2, 0, 0, 0, $3)",
          {userId, TextOrNull(request.Table), now});
      if (config_.openingCoins > 0 || config_.openingCents > 0)
        Ledger::Post(tx, userId, {}, {"opening", std::nullopt, {}, config_.openingCoins, config_.openingCents},
                     Bounds(), now);
    } else {
      userId = *rows[0][0];
      if (mayWrite && rows[0][1] != request.FacebookId)
        tx.Exec("UPDATE users SET facebook_id = $2 WHERE user_id = $1", {userId, TextOrNull(request.FacebookId)});
    }
    // The token is signed, not stored: issuing one writes nothing.
    result.token = SignToken(key, userId, now + config_.tokenLifetimeSeconds);
    auto data = tx.Query(
        "SELECT version, table_name, coin, dollar_cents, ads, user_name, avatar, game_data FROM user_data "
        "WHERE user_id = $1",
        {userId});
    if (data.empty()) throw std::runtime_error("user data missing for " + userId);
    const SqlRow& r = data[0];
    UserData& d = result.data;
    d = {};
    d.UserId = userId;
    d.Version = static_cast<int>(AsInt(r[0]));
    d.Table = Cell(r[1]);
    d.Coin = static_cast<int>(AsInt(r[2]));
    d.Dollar = static_cast<float>(static_cast<double>(AsInt(r[3])) / 100.0);
    d.Ads = static_cast<int>(AsInt(r[4]));
    d.UserName = Cell(r[5]);
    d.Avatar = Cell(r[6]);
    d.GameData = Cell(r[7]);
  };
  try {
    db_.Run(work);
  } catch (const DatabaseError& e) {
    // A known user signs in without the Facebook id's update; a new one needs the disk.
    if (!e.cannotWrite || !known) throw;
    mayWrite = false;
    db_.Run(work);
  }
  return result;
}

std::optional<std::string> GameStore::UserForToken(const std::string& token, std::int64_t now) {
  if (token.starts_with(kTokenForm)) {
    const auto macAt = token.rfind('.');
    const auto expiresAt = token.rfind('.', macAt - 1);
    if (expiresAt == std::string::npos || expiresAt <= kTokenForm.size()) return std::nullopt;
    const std::string_view signedPart(token.data(), macAt);
    const std::string expected = TokenMac(TokenKey(), signedPart);
    const std::string_view mac = std::string_view(token).substr(macAt + 1);
    if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
      return std::nullopt;
    std::int64_t expires = 0;
    const char* begin = token.data() + expiresAt + 1;
    const char* end = token.data() + macAt;
    if (std::from_chars(begin, end, expires).ptr != end || expires <= now) return std::nullopt;
    return token.substr(kTokenForm.size(), expiresAt - kTokenForm.size());
  }
  std::optional<std::string> user;
  db_.Run([&](Transaction& tx) {
    auto rows = tx.Query("SELECT user_id FROM access_tokens WHERE token_hash = $1 AND expires_at > $2",
                         {HashToken(token), now});
    user = rows.empty() ? std::nullopt : rows[0][0];
  });
  return user;
}

std::string GameStore::StoreUserData(const std::string& userId, const UserData& upload, std::int64_t now) {
  if (upload.Version < 0 || upload.Coin < 0 || upload.Ads < 0 ||
      !DollarsToCents(upload.Dollar, Bounds().maxCents))
    return codes::kBadRequest;
  if (db_.dialect() == Database::Dialect::Postgres) {
    // One statement (the schema's jollop_store_upload, the steps below in one), sent with
    // the other uploads of its group.
    const char* outcome = codes::kUnauthorized;
    db_.Run([&](Transaction& tx) {
      tx.QueryThen("SELECT jollop_store_upload($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                   {userId, std::int64_t{upload.Version}, TextOrNull(upload.Table), std::int64_t{upload.Ads},
                    TextOrNull(upload.UserName), TextOrNull(upload.Avatar), TextOrNull(upload.GameData), now,
                    std::int64_t{config_.historyVersions}},
                   [&](std::vector<SqlRow>& rows) {
                     const auto said = rows.empty() ? std::nullopt : rows[0][0];
                     outcome = said == "stored" ? codes::kSuccess
                               : said == "stale" ? codes::kStale
                                                 : codes::kUnauthorized;
                   });
    });
    return outcome;
  }
  std::string code = codes::kSuccess;
  // The stored copy and the balance in one read (SQLite's write transaction holds the lock).
  db_.Run([&](Transaction& tx) {
    code = codes::kSuccess;
    const auto rows = tx.Query(kStoredCopy, {userId});
    if (rows.empty()) {
      code = codes::kUnauthorized;
      return;
    }
    const SqlRow& stored = rows[0];
    const std::optional<Balance> balance = Balance{AsInt(stored[1]), AsInt(stored[2])};
    if (upload.Version < AsInt(stored[7])) {
      code = codes::kStale;
      return;
    }
    // The game's data is kept; the balances stay the ledger's, whatever the upload says.
    const std::vector<SqlValue> values{userId,
                                       std::int64_t{upload.Version},
                                       TextOrNull(upload.Table),
                                       balance->coins,
                                       balance->cents,
                                       std::int64_t{upload.Ads},
                                       TextOrNull(upload.UserName),
                                       TextOrNull(upload.Avatar),
                                       TextOrNull(upload.GameData),
                                       now};
    WriteUserData(tx, values, "upload", config_.historyVersions, &stored);
  });
  return code;
}

std::string GameStore::CashOut(const std::string& userId, const server::CashOutData& request, std::int64_t now) {
  const int type = request.CashOutType;
  const std::string email = request.Email.value_or("");
  const std::string requestId = request.RequestId.value_or("");
  if (type < 0 || type > 3 || email.empty() || email.size() > 254 || request.AdsCount < 0 || requestId.size() > 64)
    return codes::kBadRequest;
  for (unsigned char ch : email)
    if (ch < 0x20 || ch == 0x7f) return codes::kBadRequest;
  for (unsigned char ch : requestId)
    if (!std::isalnum(ch) && ch != '-' && ch != '_') return codes::kBadRequest;
  const std::int64_t cents = type == 3 ? std::int64_t{config_.cashOutLimit} * 100 : 0;
  const std::int64_t coins = type == 3 ? 0 : config_.cardPrices[static_cast<std::size_t>(type)];
  std::string code;
  db_.Run([&](Transaction& tx) {
    // The user's row is locked first: concurrent requests of one user queue here.
    auto balance = Ledger::Lock(tx, db_.dialect(), userId);
    if (!balance) {
      code = codes::kUnauthorized;
      return;
    }
    if (!requestId.empty()) {
      auto earlier = tx.Query("SELECT cash_out_type, email FROM cashouts WHERE user_id = $1 AND request_id = $2",
                              {userId, requestId});
      if (!earlier.empty()) {
        // The same request again (its answer was lost): it was queued then, paid once.
        const bool same = AsInt(earlier[0][0]) == type && earlier[0][1] == std::optional<std::string>(email);
        code = same ? codes::kSuccess : codes::kBadRequest;
        return;
      }
    } else {
      auto earlier = tx.Query(
          "SELECT id FROM cashouts WHERE user_id = $1 AND cash_out_type = $2 AND email = $3 AND ads_count = $4 AND "
          "request_id IS NULL AND status <> 'rejected' AND created_at >= $5",
          {userId, std::int64_t{type}, email, std::int64_t{request.AdsCount},
           now - config_.cashOutRepeatWindowSeconds});
      if (!earlier.empty()) {
        code = codes::kSuccess;  // an older client's retry of the request queued moments ago
        return;
      }
    }
    if (balance->cents < cents || balance->coins < coins) {
      code = codes::kInsufficient;
      return;
    }
    auto inserted = tx.Query(
        "INSERT INTO cashouts (user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, status, "
        "created_at, request_id) VALUES ($1, $2, $3, $4, $5, $6, $7, 'pending', $8, $9) RETURNING id",
        {userId, std::int64_t{type}, email, std::int64_t{request.AdsCount}, TextOrNull(request.GameId), cents, coins,
         now, requestId.empty() ? SqlValue(nullptr) : SqlValue(requestId)});
    const std::int64_t id = AsInt(inserted.at(0)[0]);
    if (!Ledger::Post(tx, userId, *balance, {"cashout", id, requestId, -coins, -cents}, Bounds(), now))
      throw std::runtime_error("a covered cash-out left the balance bounds");
    code = codes::kSuccess;
  });
  return code;
}

bool GameStore::Allow(const std::string& bucket, int limit, int windowSeconds, std::int64_t now) {
  if (limit <= 0) return true;  // 0: no limit
  const std::int64_t window = now - now % windowSeconds;
  std::int64_t count = 0;
  if (db_.dialect() == Database::Dialect::Sqlite) {
    std::lock_guard lock(countersMutex_);
    if (counters_.size() > 100000)  // counters of past windows go once there are many
      std::erase_if(counters_, [&](const auto& c) { return c.second.windowStart + c.second.windowSeconds <= now; });
    Counter& c = counters_[bucket];
    if (c.windowStart != window) c = {window, 0, windowSeconds};
    return ++c.count <= limit;
  }
  db_.RunRelaxed([&](Transaction& tx) {
    auto rows = tx.Query(
        "INSERT INTO rate_counters (bucket, window_start, count) VALUES ($1, $2, 1) "
        "ON CONFLICT (bucket, window_start) DO UPDATE SET count = rate_counters.count + 1 RETURNING count",
        {bucket, window});
    count = rows.empty() ? 0 : AsInt(rows[0][0]);
    if (count == 1) tx.Exec("DELETE FROM rate_counters WHERE bucket = $1 AND window_start < $2", {bucket, window});
  });
  return count <= limit;
}

std::vector<CashOutRecord> GameStore::ListCashOuts(const std::string& status) {
  std::vector<CashOutRecord> out;
  db_.Run([&](Transaction& tx) {
    const std::string sql =
        "SELECT id, user_id, cash_out_type, email, ads_count, dollar_cents, coins, status, created_at, request_id "
        "FROM cashouts";
    auto rows = status.empty() ? tx.Query(sql + " ORDER BY id")
                               : tx.Query(sql + " WHERE status = $1 ORDER BY id", {status});
    out.clear();
    for (const auto& r : rows)
      out.push_back({AsInt(r[0]), r[1].value_or(""), static_cast<int>(AsInt(r[2])), r[3].value_or(""),
                     static_cast<int>(AsInt(r[4])), AsInt(r[5]), AsInt(r[6]), r[7].value_or(""), AsInt(r[8]),
                     r[9].value_or("")});
  });
  return out;
}

bool GameStore::Approve(std::int64_t id, std::int64_t now, const std::string& actor) {
  bool done = false;
  db_.Run([&](Transaction& tx) {
    done = !tx.Query("UPDATE cashouts SET status = 'paid', decided_at = $2 WHERE id = $1 AND status = 'pending' "
                     "RETURNING id",
                     {id, now})
                .empty();
    if (done) WriteAudit(tx, {0, now, actor, "cashout.approve", "cashout " + std::to_string(id), "pending", "paid"});
  });
  return done;
}

bool GameStore::Reject(std::int64_t id, std::int64_t now, const std::string& actor) {
  bool done = false;
  db_.Run([&](Transaction& tx) {
    done = false;
    auto request = tx.Query("SELECT user_id FROM cashouts WHERE id = $1 AND status = 'pending'", {id});
    if (request.empty()) return;
    const std::string user = *request[0][0];
    // The balance is locked before the request changes, in the order every cash-out takes.
    auto balance = Ledger::Lock(tx, db_.dialect(), user);
    auto rows = tx.Query(
        "UPDATE cashouts SET status = 'rejected', decided_at = $2 WHERE id = $1 AND status = 'pending' "
        "RETURNING dollar_cents, coins",
        {id, now});
    if (rows.empty() || !balance) return;
    const std::int64_t cents = AsInt(rows[0][0]), coins = AsInt(rows[0][1]);
    if (!Ledger::Post(tx, user, *balance, {"refund", id, {}, coins, cents}, Bounds(), now))
      throw std::runtime_error("the refund would leave the balance bounds");
    WriteAudit(tx, {0, now, actor, "cashout.reject", "cashout " + std::to_string(id), "pending", "rejected"});
    done = true;
  });
  return done;
}

bool GameStore::Adjust(const std::string& userId, std::int64_t coinDelta, std::int64_t centsDelta,
                       const std::string& note, std::int64_t now, const std::string& actor, Balance* after) {
  auto text = [](const Balance& b) {
    return std::to_string(b.coins) + " coins, " + std::to_string(b.cents) + " cents";
  };
  bool done = false;
  db_.Run([&](Transaction& tx) {
    auto balance = Ledger::Lock(tx, db_.dialect(), userId);
    Balance next;
    done = balance && Ledger::Post(tx, userId, *balance, {"adjust", std::nullopt, note, coinDelta, centsDelta},
                                   Bounds(), now, &next);
    if (!done) return;
    WriteAudit(tx, {0, now, actor, "ledger.adjust", "user " + userId + ": " + note, text(*balance), text(next)});
    if (after) *after = next;
  });
  return done;
}

std::optional<Balance> GameStore::BalanceOf(const std::string& userId) {
  std::optional<Balance> out;
  db_.Run([&](Transaction& tx) { out = Ledger::Lock(tx, Database::Dialect::Sqlite, userId); });
  return out;
}

bool GameStore::TakeNonce(const std::string& nonce, std::int64_t now, int windowSeconds) {
  // A nonce older than twice the window can be forgotten: its time is refused anyway.
  const std::int64_t forget = now - 2 * std::int64_t{windowSeconds};
  std::unique_lock lock(nonceMutex_);
  if (nonces_.size() > 100000) std::erase_if(nonces_, [forget](const auto& entry) { return entry.second < forget; });
  if (config_.authNonceStore == "memory") return nonces_.emplace(nonce, now).second;
  // Nonces taken while the store could not write are kept here until it can.
  std::erase_if(unwrittenNonces_, [forget](const auto& entry) { return entry.second < forget; });
  if (unwrittenNonces_.count(nonce)) return false;
  std::map<std::string, std::int64_t> toWrite;
  toWrite.swap(unwrittenNonces_);
  lock.unlock();
  bool fresh = false;
  try {
    db_.Run([&](Transaction& tx) {
      for (const auto& [earlier, seenAt] : toWrite)
        tx.Exec("INSERT INTO auth_nonces (nonce, seen_at) VALUES ($1, $2) ON CONFLICT (nonce) DO NOTHING",
                {earlier, seenAt});
      fresh = !tx.Query("INSERT INTO auth_nonces (nonce, seen_at) VALUES ($1, $2) ON CONFLICT (nonce) DO NOTHING "
                        "RETURNING nonce",
                        {nonce, now})
                   .empty();
      if (fresh && now % 16 == 0) tx.Exec("DELETE FROM auth_nonces WHERE seen_at < $1", {forget});
    });
  } catch (const DatabaseError& e) {
    if (!e.cannotWrite) {
      lock.lock();
      unwrittenNonces_.merge(toWrite);
      throw;
    }
    // The store cannot write (a full disk): the nonce is checked against the stored ones
    // and kept in memory, so that signing in still works and a replay is still refused.
    bool seen = true;
    db_.Run([&](Transaction& tx) {
      seen = !tx.Query("SELECT 1 FROM auth_nonces WHERE nonce = $1", {nonce}).empty();
    });
    lock.lock();
    unwrittenNonces_.merge(toWrite);
    return !seen && unwrittenNonces_.emplace(nonce, now).second;
  }
  return fresh;
}

std::vector<GameStore::LedgerEntry> GameStore::LedgerOf(const std::string& userId) {
  std::vector<LedgerEntry> out;
  db_.Run([&](Transaction& tx) {
    out.clear();
    for (const auto& r : tx.Query("SELECT id, kind, cashout_id, reference, coin_delta, dollar_cents_delta, coin_after, "
                                  "dollar_cents_after, created_at FROM ledger WHERE user_id = $1 ORDER BY id DESC",
                                  {userId}))
      out.push_back({AsInt(r[0]), r[1].value_or(""), r[2] ? std::optional<std::int64_t>(AsInt(r[2])) : std::nullopt,
                     r[3].value_or(""), AsInt(r[4]), AsInt(r[5]), AsInt(r[6]), AsInt(r[7]), AsInt(r[8])});
  });
  return out;
}

std::vector<CashOutRecord> GameStore::CashOutsOf(const std::string& userId) {
  std::vector<CashOutRecord> out;
  for (auto& r : ListCashOuts(""))
    if (r.userId == userId) out.push_back(std::move(r));
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<GameStore::HistoryEntry> GameStore::History(const std::string& userId) {
  std::vector<HistoryEntry> out;
  db_.Run([&](Transaction& tx) {
    out.clear();
    for (const auto& r : tx.Query("SELECT id, version, source, created_at FROM user_data_history WHERE user_id = $1 "
                                  "ORDER BY id DESC",
                                  {userId}))
      out.push_back({AsInt(r[0]), AsInt(r[1]), r[2].value_or(""), AsInt(r[3])});
  });
  return out;
}

bool GameStore::Rollback(const std::string& userId, std::int64_t historyId, std::int64_t now,
                         const std::string& actor) {
  // The audit row names the newest stored version before and after.
  auto newest = [&](Transaction& tx) {
    const auto rows =
        tx.Query("SELECT version FROM user_data_history WHERE user_id = $1 ORDER BY id DESC LIMIT 1", {userId});
    return rows.empty() ? std::string("none") : "version " + rows[0][0].value_or("");
  };
  bool done = false;
  db_.Run([&](Transaction& tx) {
    auto balance = Ledger::Lock(tx, db_.dialect(), userId);
    auto current = tx.Query("SELECT version FROM user_data WHERE user_id = $1", {userId});
    auto old = tx.Query(
        "SELECT table_name, ads, user_name, avatar, game_data FROM user_data_history WHERE id = $1 AND user_id = $2",
        {historyId, userId});
    done = balance && !current.empty() && !old.empty();
    if (!done) return;
    // A new version above the current one, so every device adopts the restored copy; the
    // balances are today's, since a payout is reversed only by a ledger entry.
    const std::int64_t version = AsInt(current[0][0]) + 1;
    const SqlRow& o = old[0];
    auto text = [](const std::optional<std::string>& c) { return c ? SqlValue(*c) : SqlValue(nullptr); };
    const std::vector<SqlValue> values{userId,      version,    text(o[0]), balance->coins, balance->cents,
                                       AsInt(o[1]), text(o[2]), text(o[3]), text(o[4]),     now};
    const std::string before = newest(tx);
    WriteUserData(tx, values, "rollback", config_.historyVersions);
    WriteAudit(tx, {0, now, actor, "users.rollback", "user " + userId + " history " + std::to_string(historyId), before,
                    newest(tx)});
  });
  return done;
}

LedgerCheck GameStore::CheckLedger() {
  LedgerCheck check;
  db_.Run([&](Transaction& tx) {
    check = {};
    check.users = AsInt(tx.Query("SELECT COUNT(*) FROM user_data").at(0)[0]);
    check.duplicateDebits = AsInt(tx.Query("SELECT COUNT(*) FROM (SELECT cashout_id FROM ledger WHERE kind = "
                                           "'cashout' GROUP BY cashout_id HAVING COUNT(*) > 1) AS twice")
                                      .at(0)[0]);
    check.undebitedCashOuts =
        AsInt(tx.Query("SELECT COUNT(*) FROM cashouts c WHERE NOT EXISTS (SELECT 1 FROM ledger l WHERE l.kind = "
                       "'cashout' AND l.cashout_id = c.id)")
                  .at(0)[0]);
    check.refundsOfUnrejected = AsInt(
        tx.Query("SELECT COUNT(*) FROM (SELECT l.cashout_id FROM ledger l LEFT JOIN cashouts c ON c.id = l.cashout_id "
                 "WHERE l.kind = 'refund' GROUP BY l.cashout_id, c.status HAVING COUNT(*) > 1 OR "
                 "MAX(COALESCE(c.status, '')) <> 'rejected') AS wrong")
            .at(0)[0]);
    // Every balance recomputed from its entries in C++ with checked 64-bit sums, so that
    // no stored value can make the check itself fail (SQLite's SUM stops on an overflow).
    struct Sum {
      std::int64_t coins = 0, cents = 0;
      bool overflow = false;
    };
    std::map<std::string, Sum> sums;
    std::string user;
    Sum* sum = nullptr;
    for (const auto& r : tx.Query("SELECT user_id, coin_delta, dollar_cents_delta, coin_after, dollar_cents_after "
                                  "FROM ledger ORDER BY user_id, id")) {
      if (!sum || r[0].value_or("") != user) {
        user = r[0].value_or("");
        sum = &sums[user];
      }
      if (__builtin_add_overflow(sum->coins, AsInt(r[1]), &sum->coins) ||
          __builtin_add_overflow(sum->cents, AsInt(r[2]), &sum->cents))
        sum->overflow = true;
      if (sum->overflow || sum->coins != AsInt(r[3]) || sum->cents != AsInt(r[4])) ++check.brokenChains;
    }
    for (const auto& r : tx.Query("SELECT user_id, coin, dollar_cents FROM user_data")) {
      const Sum s = sums.count(r[0].value_or("")) ? sums[r[0].value_or("")] : Sum{};
      if (s.overflow || s.coins != AsInt(r[1]) || s.cents != AsInt(r[2])) ++check.mismatches;
    }
  });
  return check;
}

}  // namespace jollop::gameserver
