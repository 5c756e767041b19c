/*
 * Writes and lists the operators' audit rows, names the operator, and copies a live SQLite
 * database. A row goes in through the caller's own transaction, while the listing runs one of its
 * own. The backup uses neither: it opens the database file directly through the SQLite library.
 */
#include "audit.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace jollop::gameserver {

void WriteAudit(Transaction& tx, const AuditEntry& e) {
  tx.Exec(
      "INSERT INTO audit_log (at, actor, action, subject, before_state, after_state) VALUES ($1, $2, $3, $4, $5, $6)",
      {e.at, e.actor, e.action, e.subject, e.before, e.after});
}

std::vector<AuditEntry> ListAudit(Database& db, std::int64_t limit) {
  std::vector<AuditEntry> out;
  db.Run([&](Transaction& tx) {
    // Emptied on entry, so that a second run of the lambda would not list the rows twice.
    out.clear();
    for (const auto& r : tx.Query("SELECT id, at, actor, action, subject, before_state, after_state FROM audit_log "
                                  "ORDER BY id DESC LIMIT $1",
                                  {limit}))
      out.push_back({AsInt(r[0]), AsInt(r[1]), r[2].value_or(""), r[3].value_or(""), r[4].value_or(""),
                     r[5].value_or(""), r[6].value_or("")});
  });
  return out;
}

std::string CurrentOperator(const std::string& given) {
  if (!given.empty()) return given;
  // Under sudo the effective user is root, so SUDO_USER comes first to name the person behind it.
  // A user id without a login, say 1234, gives "uid 1234".
  if (const char* sudo = std::getenv("SUDO_USER"); sudo && *sudo) return sudo;
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return "uid " + std::to_string(geteuid());
}

void BackupSqlite(const std::string& location, const std::string& dest) {
  const std::string path = location.starts_with("sqlite:") ? location.substr(7) : location;
  if (std::filesystem::exists(dest)) throw std::runtime_error(dest + " exists already; a backup never overwrites");
  // Created private before SQLite writes a byte into it.
  const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + dest);
  ::close(fd);
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  // sqlite3_close does nothing on a null handle, so a failure before the target is opened needs no
  // case of its own. The message is built before this runs, while sqlite3_errmsg still has its
  // handle.
  auto fail = [&](const std::string& why) {
    sqlite3_close(source);
    sqlite3_close(target);
    std::filesystem::remove(dest);
    throw std::runtime_error(why);
  };
  if (sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    fail("cannot open " + path + ": " + sqlite3_errmsg(source));
  sqlite3_busy_timeout(source, 5000);
  if (sqlite3_open_v2(dest.c_str(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    fail("cannot open " + dest + ": " + sqlite3_errmsg(target));
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (!backup) fail(std::string("cannot start the backup: ") + sqlite3_errmsg(target));
  // In one step: one read snapshot of the WAL database, which the writers do not wait for
  // (copying in parts would start again after every write of a busy server).
  int rc = SQLITE_OK;
  // Only a busy or locked database is tried again; the sleeps add up to 5 seconds at most (50
  // times 100 ms).
  for (int attempt = 0; attempt < 50; ++attempt) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(100);
  }
  // Comes before the handles are closed, since SQLite refuses to close a connection whose backup
  // is unfinished.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail(std::string("the backup failed: ") + sqlite3_errstr(rc));
  sqlite3_close(source);
  if (sqlite3_close(target) != SQLITE_OK) fail("cannot finish " + dest);
}

}  // namespace jollop::gameserver
