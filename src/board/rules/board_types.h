/*
 * Defines the small value types the board code shares and converts enumerations to and from their
 * names in files. Each EnumNames specialisation holds a table whose positions match the enumerator
 * numbers; NameOf indexes it and EnumFromName searches it, so the two are inverse for listed
 * values. Direction and ComboType have no table, so neither function compiles for them.
 */
#pragma once
// Enumerations of the level and configuration files, with the value names the files use.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace jollop::board {

// The order matters: colours come first, so that board_text.cpp can turn a digit into a type by
// subtraction, and the numbers index the collected-block counters.
enum class BlockType : std::uint8_t {
  Block1 = 0, Block2, Block3, Block4, Block5, Block6, RandomBlock, Empty, Ball, Stone, Collectable
};
enum class BlockerType : std::uint8_t { None = 0, Ice = 1 };
enum class BoosterType : std::uint8_t { HorizontalBomb = 0, VerticalBomb, Dynamite, ColorBomb };
// Numbered like the first six values of BlockType.
enum class ColorBlockType : std::uint8_t {
  ColorBlock1 = 0, ColorBlock2, ColorBlock3, ColorBlock4, ColorBlock5, ColorBlock6
};
enum class LimitType : std::uint8_t { Moves = 0, Time = 1 };
enum class CoinIcon : std::uint8_t { VerySmall = 0, Small, MediumSmall, MediumLarge, Large, VeryLarge };
enum class Direction : std::uint8_t { Horizontal = 0, Vertical = 1 };
enum class ComboType : std::uint8_t { None = 0, Matching = 1, NonMatching = 2 };

// These counts are kept by hand and must match the enumerations: BoardStateJson loops up to the
// first two, so a type added without raising its count would be missing from the JSON.
inline constexpr int kNumBlockTypes = 11;
inline constexpr int kNumBlockerTypes = 2;
inline constexpr int kNumBoosterTypes = 4;
inline constexpr int kNumColors = 6;

// Value names, indexed by the stored number.
template <typename E> struct EnumNames;
template <> struct EnumNames<BlockType> {
  // Entries must follow the enumerator order. A missing one still compiles and leaves an empty
  // name at the end.
  static constexpr std::array<std::string_view, 11> names = {
      "Block1", "Block2", "Block3", "Block4", "Block5", "Block6",
      "RandomBlock", "Empty", "Ball", "Stone", "Collectable"};
  static constexpr std::string_view type = "BlockType";
};
template <> struct EnumNames<BlockerType> {
  static constexpr std::array<std::string_view, 2> names = {"None", "Ice"};
  static constexpr std::string_view type = "BlockerType";
};
template <> struct EnumNames<BoosterType> {
  static constexpr std::array<std::string_view, 4> names = {"HorizontalBomb", "VerticalBomb",
                                                            "Dynamite", "ColorBomb"};
  static constexpr std::string_view type = "BoosterType";
};
template <> struct EnumNames<ColorBlockType> {
  static constexpr std::array<std::string_view, 6> names = {
      "ColorBlock1", "ColorBlock2", "ColorBlock3", "ColorBlock4", "ColorBlock5", "ColorBlock6"};
  static constexpr std::string_view type = "ColorBlockType";
};
template <> struct EnumNames<LimitType> {
  static constexpr std::array<std::string_view, 2> names = {"Moves", "Time"};
  static constexpr std::string_view type = "LimitType";
};
template <> struct EnumNames<CoinIcon> {
  static constexpr std::array<std::string_view, 6> names = {
      "VerySmall", "Small", "MediumSmall", "MediumLarge", "Large", "VeryLarge"};
  static constexpr std::string_view type = "CoinIcon";
};

template <typename E>
constexpr std::string_view NameOf(E value) {
  const auto i = static_cast<std::size_t>(value);
  // A number outside the table, such as a BoosterType cast from 4, gives "?" instead of reading
  // past the end.
  return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view("?");
}

template <typename E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  // The match is exact and case-sensitive: "Ice" is found at index 1 and becomes BlockerType::Ice,
  // while "ice" gives nullopt.
  for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
    if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// A cell address; row 0 is the top row.
struct TileDef {
  int x = 0;
  int y = 0;
  friend bool operator==(const TileDef&, const TileDef&) = default;
};

struct Vec2 {
  float x = 0;
  float y = 0;
  // Compares the floats exactly, with no tolerance, so positions computed in different ways may
  // differ.
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

}  // namespace jollop::board
