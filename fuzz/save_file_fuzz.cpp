// A profile and a stage save file as start-up restores them. Whatever the file holds, the
// restore ends with a file that reads back whole to the same values, and the damaged input
// is kept aside byte for byte.
#include <cstdlib>

#include "data/saves/profile.h"
#include "data/saves/stage_data.h"
#include "data/tables/table_row.h"
#include "fuzz_support.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  const std::string_view input = fuzz::Text(data, size);
  fuzz::MemoryFileStore files;
  platform::Services services;
  services.files = &files;
  platform::SetCurrent(services);
  files.files["/data/json/Profile_1"] = std::string(input);
  files.files["/data/json/StageData_1"] = std::string(input);

  data::Profile profile(data::TableRow("1\t\tfb-1\tAnna\t\t3\t500\t12.5\t0\t4\t1", data::Profile::kColumns));
  profile.RestoreOrCreate();
  data::StageData stage(data::TableRow("1\t10\t0", data::StageData::kColumns));
  stage.RestoreOrCreate();

  // The file now on disk reads back whole, without another repair.
  const std::string written = files.files.at("/data/json/Profile_1");
  data::Profile again(data::TableRow("1\t\t\t\t\t0\t0\t0\t0\t0\t0", data::Profile::kColumns));
  again.RestoreOrCreate();
  if (again.SaveText() != profile.SaveText() || files.files.at("/data/json/Profile_1") != written) std::abort();
  data::StageData stageAgain(data::TableRow("1\t10\t0", data::StageData::kColumns));
  stageAgain.RestoreOrCreate();
  if (stageAgain.DollarFinish() != stage.DollarFinish()) std::abort();
  // Damage is never lost: either the input was read as it is, or it sits beside the file.
  for (const char* name : {"Profile_1", "StageData_1"}) {
    const std::string path = std::string("/data/json/") + name;
    auto kept = files.files.find(path + ".damaged");
    if (kept != files.files.end() ? kept->second != input : files.files.at(path) != input) std::abort();
  }
  platform::SetCurrent({});
  return 0;
}
