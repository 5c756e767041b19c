#include "backends.h"

#include <unistd.h>

#include <atomic>

namespace jollop::testing {

PostgresCluster* SharedPostgres(std::string* why) {
  static std::string failure;
  static std::unique_ptr<PostgresCluster> cluster = [] {
    auto c = PostgresCluster::Start(&failure);
    return c;
  }();
  if (!cluster) *why = failure;
  return cluster.get();
}

std::string FreshDatabase(Backend backend, const std::string& dir, std::string* why) {
  if (backend == Backend::Sqlite) return "sqlite:" + dir + "/server.sqlite";
  PostgresCluster* cluster = SharedPostgres(why);
  if (!cluster) return {};
  static std::atomic<int> next{0};
  return cluster->NewDatabase("jollop_" + std::to_string(getpid()) + "_" + std::to_string(next++));
}

}  // namespace jollop::testing
