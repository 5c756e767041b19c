// The deciphered table resource: six tab-separated tables cut at the separator, parsed
// into records as start-up does (no save file touched).
#include "data/tables/game_data.h"
#include "data/tables/table_pack.h"
#include "data/tables/table_row.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  const std::vector<std::string> tables = data::TablePack::Split(fuzz::Text(data, size));
  data::GameData parsed;
  try {
    parsed.ParseTables(tables);
  } catch (const data::TableError&) {
  }
  return 0;
}
