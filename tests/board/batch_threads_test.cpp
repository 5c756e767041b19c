// A batch left to choose its threads starts one per core the process may run on: a process
// pinned to fewer cores than the machine has (taskset, a cpuset) gets that many, not more.
#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "board/bots/board_batch.h"
#include "platform/cores.h"

namespace jollop::board {
namespace {

TEST(BatchThreads, FollowTheCpuAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved)) cpus.push_back(c);
  EXPECT_EQ(platform::UsableCores(), static_cast<int>(cpus.size()));
  EXPECT_EQ(ResolveJobs(0), static_cast<int>(cpus.size()));

  // Narrowed to one core and then to two (when there are two): the count follows; a count
  // asked for is kept whatever the mask.
  for (std::size_t n : {std::size_t{1}, std::size_t{2}}) {
    if (n > cpus.size()) continue;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (std::size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &narrow);
    ASSERT_EQ(sched_setaffinity(0, sizeof(narrow), &narrow), 0);
    EXPECT_EQ(platform::UsableCores(), static_cast<int>(n));
    EXPECT_EQ(ResolveJobs(0), static_cast<int>(n));
    EXPECT_EQ(ResolveJobs(5), 5);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
}

}  // namespace
}  // namespace jollop::board
