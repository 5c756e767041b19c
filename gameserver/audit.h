#pragma once
// The operators' audit trail: one row per action that changes money or a profile
// (approve, reject, rollback), with who ran it, when, and the state before and after.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/database.h"

namespace jollop::gameserver {

struct AuditEntry {
  std::int64_t id = 0;
  std::int64_t at = 0;
  std::string actor, action, subject, before, after;
};

// Written in the transaction of the action it records, so that the action and its row
// are kept or lost together.
void WriteAudit(Transaction& tx, const AuditEntry& entry);
// Newest first, at most `limit`.
std::vector<AuditEntry> ListAudit(Database& db, std::int64_t limit = 1000);

// Who runs this command: --operator NAME, else SUDO_USER, else the login of the user.
std::string CurrentOperator(const std::string& given);

// An online copy of a SQLite database to `dest` (a new file, readable by its owner only)
// while servers keep writing to it. Throws with the reason when it cannot.
void BackupSqlite(const std::string& location, const std::string& dest);

}  // namespace jollop::gameserver
