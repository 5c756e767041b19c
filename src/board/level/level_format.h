#pragma once
// Reading the level and configuration files. Any fault in the format (bad JSON, a value of
// the wrong type, an unknown "$type" or enumeration name, a board whose tile count is not
// width x height, no colours, a missing booster kind) raises LevelFormatError naming the
// file and the fault.
#include <stdexcept>
#include <string>
#include <string_view>

#include "board/level/game_configuration.h"
#include "board/level/level.h"

namespace jollop::board {

class LevelFormatError : public std::runtime_error {
 public:
  LevelFormatError(std::string file, std::string fault);
  const std::string& file() const { return file_; }
  const std::string& fault() const { return fault_; }

 private:
  std::string file_;
  std::string fault_;
};

// The ranges the reader accepts. Beyond them a board cannot be shown on a phone screen or
// its counters would overflow; such a file is a LevelFormatError naming the field.
struct FileBounds {
  static constexpr int kMaxBoardSide = 16;        // columns and rows
  static constexpr int kMaxLimit = 9999;          // moves or seconds; also a continue's grant
  static constexpr int kMaxScore = 99'999'999;    // star thresholds and score goals
  static constexpr int kMaxGoalAmount = 99'999;   // pieces or covers to collect
  static constexpr int kMaxTileScore = 100'000;   // points of one destroyed piece
  static constexpr int kMaxPrice = 1'000'000;     // in-level booster prices and amounts
  static constexpr int kMaxLives = 1000;
  static constexpr int kMaxSecondsPerLife = 365 * 24 * 3600;
};

// `source` names the file in error messages.
Level ParseLevel(std::string_view text, std::string_view source);
GameConfiguration ParseGameConfiguration(std::string_view text, std::string_view source);

// Reads a file from disk and parses it (a missing or unreadable file is a LevelFormatError).
template <typename T>
T LoadJsonFile(const std::string& path);

// The whole of a regular file of at most `cap` bytes; a FIFO, a device (/dev/zero), a
// directory or a larger file raises LevelFormatError at once, without reading it.
std::string ReadBoundedFile(const std::string& path, std::size_t cap);
// The cap on level and configuration files: the game's cap on its saves.
inline constexpr std::size_t kMaxLevelFileSize = 4u << 20;
template <>
Level LoadJsonFile<Level>(const std::string& path);
template <>
GameConfiguration LoadJsonFile<GameConfiguration>(const std::string& path);

// File path of a resource such as "Levels/57" or "game_configuration" under `resourceDir`.
std::string ResourceFilePath(std::string_view resourceDir, std::string_view resourcePath);

}  // namespace jollop::board
