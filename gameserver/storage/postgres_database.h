#pragma once
#include <memory>
#include <string>

#include "storage/database.h"

namespace jollop::gameserver {
// A pool of `poolSize` connections; every transaction runs on one of them.
std::unique_ptr<Database> OpenPostgres(const std::string& connection, int poolSize, bool readOnly = false);
}  // namespace jollop::gameserver
