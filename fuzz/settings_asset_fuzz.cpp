// The settings asset: outside-service configuration, audio clip lists and the sprite
// collections it names.
#include "data/startup/orra_game_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  if (auto settings = data::OrraGameData::Parse(fuzz::Text(data, size))) settings->Init();
  data::OrraGameData::ResetInstance();
  return 0;
}
