// jollop-server: the reference game server, and the operator's commands on its data.
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audit.h"
#include "platform/command_line.h"
#include "certificate.h"
#include "game_server.h"
#include "game_store.h"
#include "server_config.h"
#include "server_log.h"
#include "storage/database.h"

namespace {

using namespace jollop::gameserver;
namespace fs = std::filesystem;

// Printed as it stands by --help in main, in place of a generated text, so a new command or option
// has to be described here by hand as well as registered there.
const char* kUsage =
    "Usage: jollop-server COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  serve                    serve the game over HTTPS\n"
    "  dev [--dir DIR]          a development server: a certificate of a development authority\n"
    "                           (DIR/ca.crt, what the game trusts), a SQLite\n"
    "                           database in DIR (default ./jollop-dev), the signing key of the\n"
    "                           game's settings (--game-settings FILE, default resources/settings.json)\n"
    "  migrate                  bring the database schema up to date and exit\n"
    "  cashouts list [--status pending|paid|rejected]\n"
    "  cashouts approve ID      mark a pending cash-out as paid\n"
    "  cashouts reject ID       refuse a pending cash-out; the amount returns to the player\n"
    "  users history USER_ID    a player's stored data versions, cash-outs and ledger entries\n"
    "  users rollback USER_ID HISTORY_ID\n"
    "                           make a stored version's game data the current one again\n"
    "                           (the balances stay the ledger's)\n"
    "  ledger check             recompute every balance from its ledger entries\n"
    "  ledger adjust USER_ID COINS CENTS NOTE\n"
    "                           an explicit ledger entry (the only way to reverse a payout)\n"
    "  audit list               the operators' actions, newest first (JSON)\n"
    "  backup DEST              an online copy of the SQLite database to the new file DEST\n"
    "                           (for PostgreSQL use pg_dump)\n"
    "\n"
    "Options:\n"
    "  --config FILE            JSON configuration (listen, port, certificate, privateKey,\n"
    "                           database, signingKey, cashOutLimit, cardPrices, rateLimits, ...)\n"
    "  --database LOCATION      sqlite:PATH (default) or a PostgreSQL connection string\n"
    "  --listen ADDRESS         address to listen on (default 127.0.0.1)\n"
    "  --port N                 port (default 8443; 0 picks a free one)\n"
    "  --port-file FILE         write the bound port to FILE once listening\n"
    "  --certificate FILE --private-key FILE   the server's PEM certificate and key\n"
    "  --quiet                  log warnings and errors only\n"
    "  --operator NAME          who runs an approve, reject or rollback (default: the login)\n"
    "  --version                print the version and exit\n"
    "\n"
    "The signing key comes from the configuration or JOLLOP_SIGNING_KEY; a database password\n"
    "from the connection string, PGPASSWORD or ~/.pgpass. Neither is ever logged.\n";

// Reports a mistake in the command line or the configuration and returns 2, so callers can write
// return Usage(...). Failures while running return 1 instead, and a ledger check that finds faults
// returns 3.
int Usage(const std::string& error) {
  std::fprintf(stderr, "jollop-server: %s\nRun 'jollop-server --help' to see the options.\n", error.c_str());
  return 2;
}

// Whole seconds since the Unix epoch, fractions dropped. The writing commands pass it to the store
// as the time of the operator's action.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Command {
  std::vector<std::string> words;  // the command and its positional arguments
  ServerConfig config;
  // Empty means that no port file is written.
  std::string portFile;
  std::string devDir = "jollop-dev";
  std::string gameSettings = "resources/settings.json";
  // Empty means no filter was given; CashOuts checks any other value before it opens the database.
  std::string status;
  std::string operatorName;
};

// Accepts the text only when stoll consumes it whole: "12x" stops after 2 of 3 characters and
// gives false, although out already holds 12, so out counts only after true. Empty or out-of-range
// text makes stoll throw, which also ends as false.
bool ParseInt(const std::string& s, std::int64_t& out) {
  try {
    std::size_t used = 0;
    out = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Runs the server until SIGINT or SIGTERM and returns the exit code: 2 for a bad configuration, 1
// when the database or the port cannot be had, 0 after a requested stop. A devCertificate that is
// not empty only adds the hint on how to start the game.
int Serve(ServerConfig& config, const std::string& portFile, bool https, const std::string& devCertificate = {}) {
  if (std::string problem = config.Problem(https); !problem.empty()) return Usage(problem);
  // The signals that end the server are taken by the main thread only.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the signal mask of the thread that creates them, so this has to come before
  // anything below starts one. A thread with the signals unblocked could take SIGTERM with its
  // default action and end the process without Stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the peer has closed raises SIGPIPE, which by default kills the
  // process; ignored, the write just fails with an error.
  signal(SIGPIPE, SIG_IGN);
  // Every connection is a descriptor: allow as many as the system lets this process have.
  rlimit files{};
  // A process may raise its soft limit up to the hard one without privileges. If either call
  // fails, the server goes on with the limit it has.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Declared before the store and the server, which are built on it: locals are destroyed in
  // reverse order, so the database goes last.
  std::unique_ptr<Database> db;
  try {
    db = OpenDatabase(config.database, config.databasePool);
    Migrate(*db);
  } catch (const std::exception& e) {
    // The location may be a connection string with a password in it, hence the redaction before it
    // is logged.
    LogEvent(LogLevel::Error, "database_unavailable", {{"database", RedactConnectionString(config.database)},
                                                        {"error", e.what()}});
    return 1;
  }
  GameStore store(*db, config);
  try {
    // Done before Bind, so that a failure here ends the process while no port is open yet.
    store.PrepareTokenKey();
  } catch (const std::exception& e) {
    LogEvent(LogLevel::Error, "database_unavailable", {{"database", db->Describe()}, {"error", e.what()}});
    return 1;
  }
  GameServer server(config, store);
  // Binding is a step of its own so that a failure is reported here, on the main thread, and so
  // that port() can name the real port below when the configured one is 0.
  if (!server.Bind()) {
    LogEvent(LogLevel::Error, "cannot_listen", {{"address", config.listenAddress}, {"port", config.port}});
    return 1;
  }
  // Listen gets its own thread because the main thread has to wait in sigwait.
  std::thread listener([&server] { server.Listen(); });
  LogEvent(LogLevel::Info, "listening",
           {{"url", std::string(https ? "https" : "http") + "://" + config.listenAddress + ":" +
                        std::to_string(server.port())},
            {"database", db->Describe()}});
  if (!devCertificate.empty())
    std::fprintf(stderr,
                 "Development server. Point the game at it with:\n"
                 "  jollop --server https://localhost:%d --server-ca %s\n",
                 server.port(), devCertificate.c_str());
  if (!portFile.empty()) {
    // The port goes to a temporary name first and the rename then replaces the target in one step,
    // so a script waiting for the file does not read it half written. The unnamed stream is closed
    // at the end of its statement, before the rename.
    const std::string temp = portFile + ".tmp";
    std::ofstream(temp) << server.port() << "\n";
    fs::rename(temp, portFile);
  }
  int signal = 0;
  // Sleeps until one of the two blocked signals arrives. One sent during startup has stayed
  // pending since the mask was set and is taken here at once.
  sigwait(&stopSignals, &signal);
  LogEvent(LogLevel::Info, "stopping", {{"signal", signal}, {"deadlineSeconds", config.shutdownSeconds}});
  // Stop has to precede the join, which waits for Listen to return. A false result is logged as
  // requests cut, but the exit code stays 0.
  const bool clean = server.Stop();
  listener.join();
  // The store closes when `db` goes: SQLite's writer finishes its batch first.
  LogEvent(clean ? LogLevel::Info : LogLevel::Warning, "stopped", {{"requestsCut", !clean}});
  return 0;
}

// Two lower-case digits, high half first: 0xaf gives index 10, 'a', then index 15, 'f'.
std::string HexByte(unsigned char b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

// The game's own settings carry the key the game signs with.
std::string GameSigningKey(const std::string& settingsPath) {
  std::ifstream in(settingsPath);
  // An unreadable file, like any other failure in here, gives an empty string, which Dev turns
  // into its "no signing key" message.
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed text gives a discarded value, which fails the is_object test
  // that follows.
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  // The order matters: operator[] on a const JSON object requires the member to exist, so contains
  // has to be asked first.
  if (!json.is_object() || !json.contains("signingKey") || !json["signingKey"].is_string()) return {};
  return json["signingKey"].get<std::string>();
}

// The development server's reward-receipt key: made once at random and kept in the
// development folder, readable by its owner only. The game's stand-in ad network signs with
// it when started with JOLLOP_AD_RECEIPT_KEY set from that file.
std::string DevReceiptKey(const fs::path& file) {
  // A key already on disk is used again, so a game started with it still matches after a restart.
  // A first line shorter than 32 characters counts as no key, and a new one replaces the file.
  if (std::ifstream in(file); in) {
    std::string key;
    std::getline(in, key);
    if (key.size() >= 32) return key;
  }
  unsigned char bytes[32];
  // Anything but 1 means the bytes were not filled, so no key may be made from them.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string key;
  // 32 bytes become 64 hex digits, which passes the length test above at the next start.
  for (unsigned char b : bytes) key += HexByte(b);
  const fs::path temp = file.string() + ".tmp";
  {
    // The inner block closes the stream, and so flushes the key, before the file is renamed to its
    // final name.
    std::ofstream out(temp, std::ios::trunc);
    out << key << "\n";
    if (!out) return {};
  }
  ::chmod(temp.c_str(), 0600);
  fs::rename(temp, file);
  return key;
}

// Fills the gaps in the configuration from the development folder, then runs the same Serve as the
// real command, always over HTTPS.
int Dev(Command& c) {
  fs::create_directories(c.devDir);
  const std::string cert = (fs::path(c.devDir) / "server.crt").string();
  const std::string key = (fs::path(c.devDir) / "server.key").string();
  const std::string ca = (fs::path(c.devDir) / "ca.crt").string();
  // One missing file is enough to have the whole set written again, as the certificate, its key
  // and the authority belong together. A game that was given the previous ca.crt then needs the
  // new one.
  if (!fs::exists(ca) || !fs::exists(cert) || !fs::exists(key)) {
    WriteDevCertificate(ca, cert, key);
    LogEvent(LogLevel::Info, "certificate_created", {{"certificate", cert}, {"authority", ca}});
  }
  ServerConfig& config = c.config;
  // These replace any certificate and key from the configuration or the options; dev uses the ones
  // in its folder.
  config.certificatePath = cert;
  config.privateKeyPath = key;
  // Only the default location is moved into the folder; one set by file, environment or option is
  // kept. Naming the default explicitly cannot be told apart from leaving it out.
  if (config.database == ServerConfig{}.database) config.database = "sqlite:" + (fs::path(c.devDir) / "dev.sqlite").string();
  // A key from the configuration or JOLLOP_SIGNING_KEY wins; the game's settings are read only
  // when there is none.
  if (config.signingKey.empty()) config.signingKey = GameSigningKey(c.gameSettings);
  if (config.signingKey.empty())
    return Usage("no signing key: give --game-settings FILE (the game's settings.json) or JOLLOP_SIGNING_KEY");
  // Made absolute because the path is printed in a shell command that may be run from another
  // directory.
  const fs::path receiptKey = fs::absolute(fs::path(c.devDir) / "ad-receipt.key");
  // With a receipt key already configured, the key file is neither read nor created and the hint
  // is not printed.
  if (config.adReceiptKey.empty()) {
    config.adReceiptKey = DevReceiptKey(receiptKey);
    if (config.adReceiptKey.empty()) return Usage("cannot write " + receiptKey.string());
    std::fprintf(stderr, "Rewarded videos are credited when the game signs their receipts with the same key:\n"
                         "  JOLLOP_AD_RECEIPT_KEY=$(cat %s) jollop ...\n", receiptKey.c_str());
  }
  return Serve(config, c.portFile, true, fs::absolute(ca).string());
}

// Commands that only read open the store read-only and never migrate it (they work on a
// read-only copy); every command refuses a schema newer than this binary knows.
// Writing commands bring the schema up to date first, as the server does.
enum class Access { ReadOnly, Write };

// Opens the database and a store for one command, runs work on it and returns work's result as the
// exit code. An exception from opening, migrating or work itself becomes a message on stderr and
// exit code 1.
template <typename Work>
int WithStore(ServerConfig& config, Access access, Work work) {
  try {
    // A command does its work on one thread, so a pool of one connection is enough, whatever
    // databasePool says.
    auto db = OpenDatabase(config.database, 1, access == Access::ReadOnly);
    if (access == Access::Write) {
      Migrate(*db);
    } else {
      // A read-only database cannot be migrated, so its version has to match exactly. If the
      // binary knows version 5, then 6 is refused as newer, 4 is refused with the advice to
      // migrate, and 5 goes on.
      const std::int64_t version = SchemaVersion(*db);
      if (version > KnownSchemaVersion())
        throw std::runtime_error("the database schema is version " + std::to_string(version) +
                                 ", newer than this binary's " + std::to_string(KnownSchemaVersion()));
      if (version < KnownSchemaVersion())
        throw std::runtime_error("the database schema is version " + std::to_string(version) + ", older than " +
                                 std::to_string(KnownSchemaVersion()) + ": run 'jollop-server migrate' first");
    }
    GameStore store(*db, config);
    return work(store);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jollop-server: %s\n", e.what());
    return 1;
  }
}

template <typename Work>
int WithStore(ServerConfig& config, Work work) {
  return WithStore(config, Access::Write, work);
}

int CashOuts(Command& c) {
  const std::string action = c.words.size() > 1 ? c.words[1] : "";
  if (action == "list") {
    // Checked before the database is opened, so that a misspelt status is reported rather than
    // passed on as a filter. Without --status the empty string is passed.
    if (!c.status.empty() && c.status != "pending" && c.status != "paid" && c.status != "rejected")
      return Usage("--status needs pending, paid or rejected");
    return WithStore(c.config, Access::ReadOnly, [&](GameStore& store) {
      // Starting from array() makes an empty list print as [] and not as null; ordered_json keeps
      // the members in the order written here.
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      // Amounts are stored in cents and become dollars only for display: 1250 is printed as 12.5.
      for (const auto& r : store.ListCashOuts(c.status))
        out.push_back({{"id", r.id}, {"user", r.userId}, {"type", r.type}, {"email", r.email},
                       {"adsCount", r.adsCount}, {"dollars", static_cast<double>(r.dollarCents) / 100.0},
                       {"coins", r.coins}, {"status", r.status}, {"createdAt", r.createdAt},
                       {"requestId", r.requestId}});
      std::cout << out.dump(2) << "\n";
      return 0;
    });
  }
  if (action == "approve" || action == "reject") {
    std::int64_t id = 0;
    // ParseInt runs only when there are exactly three words, so words[2] exists.
    if (c.words.size() != 3 || !ParseInt(c.words[2], id)) return Usage("cashouts " + action + " needs one request id");
    return WithStore(c.config, Access::Write, [&](GameStore& store) {
      const std::string actor = CurrentOperator(c.operatorName);
      const bool done = action == "approve" ? store.Approve(id, Now(), actor) : store.Reject(id, Now(), actor);
      // False means that no pending cash-out has this id, so approving the same one twice ends
      // with exit code 1 the second time.
      if (!done) {
        std::fprintf(stderr, "jollop-server: no pending cash-out %lld\n", static_cast<long long>(id));
        return 1;
      }
      std::printf("cash-out %lld %s\n", static_cast<long long>(id), action == "approve" ? "paid" : "rejected");
      return 0;
    });
  }
  return Usage("cashouts needs list, approve ID or reject ID");
}

int Users(Command& c) {
  const std::string action = c.words.size() > 1 ? c.words[1] : "";
  // The exact word count makes a missing or surplus argument fall through to the usage message at
  // the end.
  if (action == "history" && c.words.size() == 3) {
    return WithStore(c.config, Access::ReadOnly, [&](GameStore& store) {
      // The profile versions, and beside them the money: cash-outs and ledger entries.
      nlohmann::ordered_json versions = nlohmann::ordered_json::array();
      for (const auto& h : store.History(c.words[2]))
        versions.push_back({{"id", h.id}, {"version", h.version}, {"source", h.source}, {"createdAt", h.createdAt}});
      nlohmann::ordered_json cashouts = nlohmann::ordered_json::array();
      for (const auto& r : store.CashOutsOf(c.words[2]))
        cashouts.push_back({{"id", r.id}, {"type", r.type}, {"email", r.email}, {"requestId", r.requestId},
                            {"dollars", static_cast<double>(r.dollarCents) / 100.0}, {"coins", r.coins},
                            {"status", r.status}, {"createdAt", r.createdAt}});
      nlohmann::ordered_json ledger = nlohmann::ordered_json::array();
      // A cashOutId that is not set is printed as null, so each entry has the same members. The
      // two After members give the balances the entry left behind.
      for (const auto& e : store.LedgerOf(c.words[2]))
        ledger.push_back({{"id", e.id}, {"kind", e.kind},
                          {"cashOutId", e.cashOutId ? nlohmann::ordered_json(*e.cashOutId) : nullptr},
                          {"reference", e.reference}, {"coins", e.coinDelta},
                          {"dollars", static_cast<double>(e.centsDelta) / 100.0}, {"coinsAfter", e.coinAfter},
                          {"dollarsAfter", static_cast<double>(e.centsAfter) / 100.0}, {"createdAt", e.createdAt}});
      nlohmann::ordered_json out{{"versions", versions}, {"cashouts", cashouts}, {"ledger", ledger}};
      std::cout << out.dump(2) << "\n";
      return 0;
    });
  }
  std::int64_t historyId = 0;
  // The count is tested before ParseInt touches words[3]. An entry id that is not a number ends in
  // the usage message, with no database opened.
  if (action == "rollback" && c.words.size() == 4 && ParseInt(c.words[3], historyId)) {
    return WithStore(c.config, Access::Write, [&](GameStore& store) {
      // The user id goes along with the entry id, so that an entry is restored only for the user
      // it belongs to.
      if (!store.Rollback(c.words[2], historyId, Now(), CurrentOperator(c.operatorName))) {
        std::fprintf(stderr, "jollop-server: no history entry %lld for that user\n", static_cast<long long>(historyId));
        return 1;
      }
      std::printf("restored history entry %lld\n", static_cast<long long>(historyId));
      return 0;
    });
  }
  return Usage("users needs history USER_ID or rollback USER_ID HISTORY_ID");
}

int LedgerCommand(Command& c) {
  if (c.words.size() == 2 && c.words[1] == "check") {
    return WithStore(c.config, Access::ReadOnly, [&](GameStore& store) {
      const LedgerCheck check = store.CheckLedger();
      nlohmann::ordered_json out{{"users", check.users},
                                 {"mismatches", check.mismatches},
                                 {"duplicateDebits", check.duplicateDebits},
                                 {"undebitedCashOuts", check.undebitedCashOuts},
                                 {"refundsOfUnrejected", check.refundsOfUnrejected},
                                 {"brokenChains", check.brokenChains}};
      std::cout << out.dump() << "\n";
      // Any count above zero gives 3, which lets a script tell a ledger with faults from a check
      // that could not run, which gives 1. The number of users is information only.
      return check.mismatches == 0 && check.duplicateDebits == 0 && check.undebitedCashOuts == 0 &&
                     check.refundsOfUnrejected == 0 && check.brokenChains == 0
                 ? 0
                 : 3;
    });
  }
  // ledger adjust USER_ID COINS CENTS NOTE: the operator's explicit entry.
  std::int64_t coins = 0, cents = 0;
  // The six words are ledger, adjust, the user, coins, cents and the note, so a note with spaces
  // has to be quoted in the shell to arrive as one word.
  if (c.words.size() == 6 && c.words[1] == "adjust" && ParseInt(c.words[3], coins) && ParseInt(c.words[4], cents)) {
    return WithStore(c.config, Access::Write, [&](GameStore& store) {
      // Filled in by Adjust and read only after it succeeds.
      Balance balance;
      if (!store.Adjust(c.words[2], coins, cents, c.words[5], Now(), CurrentOperator(c.operatorName), &balance)) {
        std::fprintf(stderr, "jollop-server: no such user, or the balance would leave its bounds\n");
        return 1;
      }
      std::printf("balance %lld coins, %lld cents\n", static_cast<long long>(balance.coins),
                  static_cast<long long>(balance.cents));
      return 0;
    });
  }
  return Usage("ledger needs check, or adjust USER_ID COINS CENTS NOTE");
}

int Audit(Command& c) {
  if (c.words.size() != 2 || c.words[1] != "list") return Usage("audit needs list");
  return WithStore(c.config, Access::ReadOnly, [&](GameStore& store) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& e : ListAudit(store.database()))
      out.push_back({{"id", e.id}, {"at", e.at}, {"actor", e.actor}, {"action", e.action}, {"subject", e.subject},
                     {"before", e.before}, {"after", e.after}});
    std::cout << out.dump(2) << "\n";
    return 0;
  });
}

// Works on the SQLite file directly and not through WithStore, so no migration runs first.
int Backup(Command& c) {
  if (c.words.size() != 2) return Usage("backup needs DEST, a new file");
  const std::string& location = c.config.database;
  if (location.find("dbname=") != std::string::npos || location.starts_with("postgres"))
    return Usage("backup copies SQLite databases; for PostgreSQL run pg_dump (see the README)");
  try {
    BackupSqlite(location, c.words[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jollop-server: %s\n", e.what());
    return 1;
  }
  std::printf("backed up to %s\n", c.words[1].c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Command c;
  std::string configPath;
  bool quiet = false;
  // Options that also exist in the configuration are parsed into here first, because the
  // configuration file is read after the command line and would overwrite them.
  struct Override {
    std::string database, listen, cert, key;
    // -1 means not given, as 0 is a valid port that asks for a free one.
    std::int64_t port = -1;
  } o;
  CLI::App app("The reference game server.", "jollop-server");
  jollop::platform::PrepareApp(app);
  // The help text is the curated one above.
  bool help = false;
  // Removes the library's own help flag, which would print a generated text and clash with the
  // same names registered on the next line.
  app.set_help_flag();
  app.add_flag("-h,--help", help);
  const auto& path = jollop::platform::PathValue();
  app.add_option("--config", configPath)->check(path);
  app.add_option("--database", o.database);
  app.add_option("--listen", o.listen);
  app.add_option("--port", o.port)->check(CLI::Range(0, 65535));
  app.add_option("--port-file", c.portFile)->check(path);
  app.add_option("--certificate", o.cert)->check(path);
  app.add_option("--private-key", o.key)->check(path);
  app.add_option("--dir", c.devDir)->check(path);
  app.add_option("--game-settings", c.gameSettings)->check(path);
  app.add_option("--status", c.status);
  app.add_option("--operator", c.operatorName);
  app.add_flag("--quiet", quiet);
  // Collects the command and its arguments in order; each command checks their number itself.
  app.add_option("COMMAND", c.words);
  // A value means that parsing has already settled the outcome and the process ends with that
  // code; otherwise it goes on.
  if (auto code = jollop::platform::ParseCommandLine(app, argc, argv)) return *code;
  // Tested before the check for a command, so that --help works alone.
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (c.words.empty()) return Usage("no command given");
  try {
    // Replaces the whole configuration, so it has to come before the environment and the options
    // are applied. Without --config the built-in defaults stay.
    if (!configPath.empty()) c.config = ServerConfig::FromFile(configPath);
  } catch (const std::exception& e) {
    return Usage(e.what());
  }
  // Later sources win: with a database in the file, another in JOLLOP_DATABASE and a third in
  // --database, the third is used.
  c.config.ApplyEnvironment();
  if (!o.database.empty()) c.config.database = o.database;
  if (!o.listen.empty()) c.config.listenAddress = o.listen;
  if (o.port >= 0) c.config.port = static_cast<int>(o.port);
  if (!o.cert.empty()) c.config.certificatePath = o.cert;
  if (!o.key.empty()) c.config.privateKeyPath = o.key;
  if (quiet) SetLogLevel(LogLevel::Warning);

  const std::string& command = c.words[0];
  // Catches what the commands do not handle themselves, such as a filesystem error when dev
  // creates its folder.
  try {
    if (command == "serve") return Serve(c.config, c.portFile, true);
    if (command == "dev") return Dev(c);
    // Opening for writing already brings the schema up to date, so there is nothing left for the
    // work to do.
    if (command == "migrate") return WithStore(c.config, Access::Write, [](GameStore&) { return 0; });
    if (command == "cashouts") return CashOuts(c);
    if (command == "users") return Users(c);
    if (command == "ledger") return LedgerCommand(c);
    if (command == "audit") return Audit(c);
    if (command == "backup") return Backup(c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jollop-server: %s\n", e.what());
    return 1;
  }
  return Usage("unknown command '" + command + "'");
}
