// The table resource before deciphering: Base64, then AES under the shipped key, then the
// tables. Most inputs stop at the cipher; the seeds are real resources.
#include "data/tables/game_data.h"
#include "data/tables/table_pack.h"
#include "data/tables/table_row.h"
#include "data/utility.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  static const std::string key = data::Utility::LoadDataKey();
  std::vector<std::string> tables;
  try {
    tables = data::TablePack::Unpack(fuzz::Text(data, size), key);
  } catch (const data::CryptoError&) {
    return 0;
  }
  data::GameData parsed;
  try {
    parsed.ParseTables(tables);
  } catch (const data::TableError&) {
  }
  return 0;
}
