/*
 * Gives callers a SQLite store behind the Database interface, which they own.
 */
#pragma once
#include <memory>
#include <string>

#include "storage/database.h"

namespace jollop::gameserver {
std::unique_ptr<Database> OpenSqlite(const std::string& path, bool readOnly = false);
}  // namespace jollop::gameserver
