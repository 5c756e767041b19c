// A level file as the board scene reads it; a file the reader accepts is then played for a
// few moves with the shipped configuration: an accepted file must never make the board
// misbehave.
#include "board/level/level_format.h"
#include "board_play.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  static const board::GameConfiguration config =
      board::LoadJsonFile<board::GameConfiguration>(board::ResourceFilePath(JOLLOP_RESOURCE_DIR, "game_configuration"));
  board::Level level;
  try {
    level = board::ParseLevel(fuzz::Text(data, size), "Levels/fuzz");
  } catch (const board::LevelFormatError&) {
    return 0;
  }
  fuzz::PlayBriefly(level, config, size);
  return 0;
}
