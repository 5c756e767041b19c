// The storage snapshot import (the server's copy of the saved state) on one profile and
// two stages: all or nothing per half, never a crash.
#include "data/tables/game_data.h"
#include "fuzz_support.h"
#include "framework/orra_event_manager.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  fuzz::MemoryFileStore files;
  platform::Services services;
  services.files = &files;
  platform::SetCurrent(services);
  {
    data::GameData game;
    game.ParseTables({"1\tdaily_reward\t86400\t1\n", "1\t100\t[10000,50000,100000]\t10\t100\t100\t20\t100\n",
                      "coins\tCoins\tcom.jollop.coins\t0.99\t$0.99\t1\n", "1\t\tfb-1\tAnna\t\t3\t500\t12.5\t0\t4\t1\n",
                      "0\t1\t50\n1\t2\t100\n", "1\t10\t0\n2\t10\t1\n"});
    for (auto& p : game.profileList) p->RestoreOrCreate();
    for (auto& s : game.stageDataList) s->RestoreOrCreate();
    game.WriteStorageJson(fuzz::Text(data, size));
    (void)game.ReadStorageJson();
  }
  framework::OrraEventManager::ResetInstance();
  platform::SetCurrent({});
  return 0;
}
