#pragma once
// The two stores the game server runs on, for tests that run once on each.
#include <memory>
#include <string>

#include "server_process.h"

namespace jollop::testing {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(Backend b) { return b == Backend::Sqlite ? "Sqlite" : "Postgres"; }

// The process-wide throwaway cluster, started on first use; null (with `why`) when it
// cannot run on this machine.
PostgresCluster* SharedPostgres(std::string* why);

// A fresh database location for one test: a SQLite file in `dir`, or a new database of
// the shared cluster. Empty (with `why`) when the backend is unavailable.
std::string FreshDatabase(Backend backend, const std::string& dir, std::string* why);

}  // namespace jollop::testing
