#include "storage/database.h"

#include <charconv>
#include <chrono>
#include <regex>

#include "storage/postgres_database.h"
#include "storage/sqlite_database.h"

namespace jollop::gameserver {
namespace {

bool IsPostgres(const std::string& location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://") ||
         location.find("dbname=") != std::string::npos || location.find("host=") != std::string::npos;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One step per schema version; `{id}` becomes each dialect's auto-numbered key.
const char* const kMigrations[] = {
    R"(CREATE TABLE users (
         user_id TEXT PRIMARY KEY,
         device_id TEXT NOT NULL,
         game_id TEXT NOT NULL,
         table_name TEXT,
         facebook_id TEXT,
         created_at BIGINT NOT NULL,
         UNIQUE (device_id, game_id)))",
    R"(CREATE TABLE user_data (
         user_id TEXT PRIMARY KEY REFERENCES users(user_id),
         version BIGINT NOT NULL,
         table_name TEXT,
         coin BIGINT NOT NULL,
         dollar_cents BIGINT NOT NULL,
         ads BIGINT NOT NULL,
         user_name TEXT,
         avatar TEXT,
         game_data TEXT,
         updated_at BIGINT NOT NULL))",
    R"(CREATE TABLE user_data_history (
         id {id},
         user_id TEXT NOT NULL REFERENCES users(user_id),
         version BIGINT NOT NULL,
         table_name TEXT,
         coin BIGINT NOT NULL,
         dollar_cents BIGINT NOT NULL,
         ads BIGINT NOT NULL,
         user_name TEXT,
         avatar TEXT,
         game_data TEXT,
         source TEXT NOT NULL,
         created_at BIGINT NOT NULL))",
    "CREATE INDEX user_data_history_user ON user_data_history (user_id, id)",
    R"(CREATE TABLE access_tokens (
         token_hash TEXT PRIMARY KEY,
         user_id TEXT NOT NULL REFERENCES users(user_id),
         expires_at BIGINT NOT NULL))",
    "CREATE INDEX access_tokens_expiry ON access_tokens (expires_at)",
    R"(CREATE TABLE cashouts (
         id {id},
         user_id TEXT NOT NULL REFERENCES users(user_id),
         cash_out_type BIGINT NOT NULL,
         email TEXT NOT NULL,
         ads_count BIGINT NOT NULL,
         game_id TEXT,
         dollar_cents BIGINT NOT NULL,
         coins BIGINT NOT NULL,
         status TEXT NOT NULL,
         created_at BIGINT NOT NULL,
         decided_at BIGINT,
         UNIQUE (user_id, cash_out_type, email, ads_count)))",
    "CREATE INDEX cashouts_status ON cashouts (status, id)",
    R"(CREATE TABLE ledger (
         id {id},
         user_id TEXT NOT NULL REFERENCES users(user_id),
         kind TEXT NOT NULL,
         cashout_id BIGINT,
         dollar_cents_delta BIGINT NOT NULL,
         coin_delta BIGINT NOT NULL,
         dollar_cents_after BIGINT NOT NULL,
         coin_after BIGINT NOT NULL,
         created_at BIGINT NOT NULL))",
    "CREATE INDEX ledger_user ON ledger (user_id, id)",
    R"(CREATE TABLE rate_counters (
         bucket TEXT NOT NULL,
         window_start BIGINT NOT NULL,
         count BIGINT NOT NULL,
         PRIMARY KEY (bucket, window_start)))",
    // Cash-outs are told apart by the client's request id, not by type, e-mail and advert
    // count (two gift cards to one address are two requests). SQLite cannot drop a table
    // constraint, so it copies the table.
    "{postgres}ALTER TABLE cashouts DROP CONSTRAINT cashouts_user_id_cash_out_type_email_ads_count_key",
    "{postgres}ALTER TABLE cashouts ADD COLUMN request_id TEXT",
    R"({sqlite}CREATE TABLE cashouts_copy (
         id INTEGER PRIMARY KEY,
         user_id TEXT NOT NULL REFERENCES users(user_id),
         cash_out_type BIGINT NOT NULL,
         email TEXT NOT NULL,
         ads_count BIGINT NOT NULL,
         game_id TEXT,
         dollar_cents BIGINT NOT NULL,
         coins BIGINT NOT NULL,
         status TEXT NOT NULL,
         created_at BIGINT NOT NULL,
         decided_at BIGINT,
         request_id TEXT))",
    "{sqlite}INSERT INTO cashouts_copy (id, user_id, cash_out_type, email, ads_count, game_id, dollar_cents, coins, "
    "status, created_at, decided_at) SELECT id, user_id, cash_out_type, email, ads_count, game_id, dollar_cents, "
    "coins, status, created_at, decided_at FROM cashouts",
    "{sqlite}DROP TABLE cashouts",
    "{sqlite}ALTER TABLE cashouts_copy RENAME TO cashouts",
    "{sqlite}CREATE INDEX cashouts_status ON cashouts (status, id)",
    "CREATE UNIQUE INDEX cashouts_request ON cashouts (user_id, request_id)",
    "CREATE INDEX cashouts_repeat ON cashouts (user_id, cash_out_type, email, created_at)",
    // What a ledger entry came from besides a cash-out: an earning record's id, an
    // operator's note.
    "ALTER TABLE ledger ADD COLUMN reference TEXT",
    // Every earning record a client sent, credited or not, so that each id counts once.
    R"(CREATE TABLE earnings (
         user_id TEXT NOT NULL REFERENCES users(user_id),
         earning_id TEXT NOT NULL,
         kind TEXT NOT NULL,
         level BIGINT,
         stars BIGINT,
         day BIGINT NOT NULL,
         coin_delta BIGINT NOT NULL,
         dollar_cents_delta BIGINT NOT NULL,
         status TEXT NOT NULL,
         created_at BIGINT NOT NULL,
         PRIMARY KEY (user_id, earning_id)))",
    "CREATE INDEX earnings_day ON earnings (user_id, kind, day)",
    "CREATE INDEX earnings_level ON earnings (user_id, kind, level)",
    // Advert reward receipts already taken.
    R"(CREATE TABLE ad_receipts (
         receipt_id TEXT PRIMARY KEY,
         user_id TEXT NOT NULL,
         used_at BIGINT NOT NULL))",
    // AuthRequest nonces seen within the time window.
    R"(CREATE TABLE auth_nonces (
         nonce TEXT PRIMARY KEY,
         seen_at BIGINT NOT NULL))",
    "CREATE INDEX auth_nonces_seen ON auth_nonces (seen_at)",
    // Every operator action: who, when, what on which record, the state before and after.
    R"(CREATE TABLE audit_log (
         id {id},
         at BIGINT NOT NULL,
         actor TEXT NOT NULL,
         action TEXT NOT NULL,
         subject TEXT NOT NULL,
         before_state TEXT,
         after_state TEXT))",
    // The stored copy a cash-out was made from; the history never drops it.
    "ALTER TABLE cashouts ADD COLUMN history_id BIGINT",
    // The ledger check looks up each cash-out's debit; without it SQLite scans the ledger
    // once per cash-out.
    "CREATE INDEX ledger_cashout ON ledger (cashout_id)",
    // Keys the servers on this database share, made at random by the first one to need
    // them (the access tokens' signing key).
    R"(CREATE TABLE server_keys (
         name TEXT PRIMARY KEY,
         value TEXT NOT NULL))",
    // An upload in one statement on PostgreSQL, so that the uploads of a group of requests
    // travel to the server together: what GameStore::StoreUserData does in steps on SQLite
    // (see WriteUserData there; a change to one is made to both, here by a later step
    // with CREATE OR REPLACE). 'unknown' user, 'stale' version or 'stored'.
    R"({postgres}CREATE FUNCTION jollop_store_upload(p_user TEXT, p_version BIGINT, p_table TEXT, p_ads BIGINT,
         p_name TEXT, p_avatar TEXT, p_data TEXT, p_now BIGINT, p_keep BIGINT) RETURNS TEXT
       LANGUAGE plpgsql AS $$
       DECLARE
         r RECORD;
       BEGIN
         -- Most uploads repeat the stored copy: only the version moves. The balances are the
         -- ledger's (an upload keeps them), so only the game's data is compared.
         UPDATE user_data SET version = p_version, updated_at = p_now
           WHERE user_id = p_user AND version <= p_version AND table_name IS NOT DISTINCT FROM p_table
             AND ads = p_ads AND user_name IS NOT DISTINCT FROM p_name AND avatar IS NOT DISTINCT FROM p_avatar
             AND game_data IS NOT DISTINCT FROM p_data;
         IF FOUND THEN RETURN 'stored'; END IF;
         SELECT table_name, coin, dollar_cents, ads, user_name, avatar, game_data, version INTO r
           FROM user_data WHERE user_id = p_user FOR UPDATE;
         IF NOT FOUND THEN RETURN 'unknown'; END IF;
         IF p_version < r.version THEN RETURN 'stale'; END IF;
         IF r.table_name IS NOT DISTINCT FROM p_table AND r.ads = p_ads AND r.user_name IS NOT DISTINCT FROM p_name
            AND r.avatar IS NOT DISTINCT FROM p_avatar AND r.game_data IS NOT DISTINCT FROM p_data THEN
           -- Made identical since the first look (another transaction's upload).
           UPDATE user_data SET version = p_version, updated_at = p_now WHERE user_id = p_user;
           RETURN 'stored';
         END IF;
         UPDATE user_data SET version = p_version, table_name = p_table, ads = p_ads, user_name = p_name,
             avatar = p_avatar, game_data = p_data, updated_at = p_now WHERE user_id = p_user;
         UPDATE cashouts SET history_id = (SELECT MAX(id) FROM user_data_history WHERE user_id = p_user)
           WHERE user_id = p_user AND history_id IS NULL;
         INSERT INTO user_data_history (user_id, version, table_name, coin, dollar_cents, ads, user_name, avatar,
             game_data, created_at, source)
           VALUES (p_user, p_version, p_table, r.coin, r.dollar_cents, p_ads, p_name, p_avatar, p_data, p_now, 'upload');
         IF p_version % 8 = 0 THEN
           DELETE FROM user_data_history WHERE user_id = p_user AND id < (SELECT MIN(id) FROM (SELECT id FROM
               user_data_history WHERE user_id = p_user ORDER BY id DESC LIMIT p_keep) AS newest)
             AND id NOT IN (SELECT history_id FROM cashouts WHERE user_id = p_user AND history_id IS NOT NULL);
         END IF;
         RETURN 'stored';
       END $$)",
};

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& location, int poolSize, bool readOnly) {
  if (IsPostgres(location)) return OpenPostgres(location, poolSize, readOnly);
  const std::string path = location.starts_with("sqlite:") ? location.substr(7) : location;
  if (path.empty()) throw DatabaseError("no database path given", false);
  return OpenSqlite(path, readOnly);
}

std::string RedactConnectionString(const std::string& location) {
  // URL form: scheme://user:password@host -> scheme://user:***@host
  static const std::regex url(R"(^([a-z]+://[^:/@]*):[^@]*@)");
  std::string out = std::regex_replace(location, url, "$1:***@");
  // key=value form and URL query: password=... -> password=***
  static const std::regex keyValue(R"((password\s*=\s*)('([^'\\]|\\.)*'|[^\s&]*))", std::regex::icase);
  return std::regex_replace(out, keyValue, "$1***");
}

void Migrate(Database& db) {
  const bool sqlite = db.dialect() == Database::Dialect::Sqlite;
  db.Run([&](Transaction& tx) {
    tx.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
    if (!sqlite) tx.Exec("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");  // one instance migrates at a time
    const auto rows = tx.Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    const std::int64_t current = rows.empty() ? 0 : AsInt(rows[0][0]);
    const std::int64_t count = KnownSchemaVersion();
    if (current > count)
      throw DatabaseError("the database schema is version " + std::to_string(current) + ", newer than this binary's " +
                              std::to_string(count) + ": run the newer jollop-server",
                          false);
    for (std::int64_t v = current; v < count; ++v) {
      std::string sql = kMigrations[v];
      // A step marked {sqlite} or {postgres} belongs to that dialect only.
      const bool onlySqlite = sql.starts_with("{sqlite}"), onlyPostgres = sql.starts_with("{postgres}");
      if (onlySqlite) sql.erase(0, 8);
      if (onlyPostgres) sql.erase(0, 10);
      if ((onlySqlite && !sqlite) || (onlyPostgres && sqlite)) sql.clear();
      const std::string id = sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
      for (auto at = sql.find("{id}"); at != std::string::npos; at = sql.find("{id}")) sql.replace(at, 4, id);
      if (!sql.empty()) tx.Exec(sql);
      tx.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)", {v + 1, Now()});
    }
  });
}

std::int64_t KnownSchemaVersion() { return static_cast<std::int64_t>(std::size(kMigrations)); }

std::int64_t SchemaVersion(Database& db) {
  std::int64_t version = 0;
  db.Run([&](Transaction& tx) {
    const auto exists =
        db.dialect() == Database::Dialect::Sqlite
            ? tx.Query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'")
            : tx.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'schema_migrations' "
                       "AND table_schema = current_schema()");
    version = 0;
    if (AsInt(exists.at(0)[0]) == 0) return;
    version = AsInt(tx.Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").at(0)[0]);
  });
  return version;
}

std::int64_t AsInt(const std::optional<std::string>& cell, std::int64_t fallback) {
  if (!cell) return fallback;
  std::int64_t v = fallback;
  const char* begin = cell->data();
  std::from_chars(begin, begin + cell->size(), v);
  return v;
}

}  // namespace jollop::gameserver
