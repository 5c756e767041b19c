// The game configuration file; an accepted one answers its look-ups and plays a shipped
// level for a few moves.
#include "board/level/level_format.h"
#include "board_play.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  static const board::Level level =
      board::LoadJsonFile<board::Level>(board::ResourceFilePath(JOLLOP_RESOURCE_DIR, "Levels/12"));
  board::GameConfiguration config;
  try {
    config = board::ParseGameConfiguration(fuzz::Text(data, size), "game_configuration");
  } catch (const board::LevelFormatError&) {
    return 0;
  }
  fuzz::PlayBriefly(level, config, size);
  return 0;
}
