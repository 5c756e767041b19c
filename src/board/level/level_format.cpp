/*
 * Turns JSON text into checked Level and GameConfiguration records, or throws a LevelFormatError
 * naming the file and the place of the fault. LoadJsonFile reads the file under a size cap,
 * ParseText builds the JSON tree, and ReadLevel or ReadConfiguration copies the members and checks
 * their ranges. The helpers hand a path string down with the value and throw the internal Fault,
 * which the Parse functions catch to add the source name. An absent key keeps the record's
 * default, so the later checks decide whether it may be left out.
 */
#include "board/level/level_format.h"

#include <cmath>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace jollop::board {

using nlohmann::json;

// The base class is initialised first and copies both texts into the message, so moving them into
// the members afterwards loses nothing.
LevelFormatError::LevelFormatError(std::string file, std::string fault)
    : std::runtime_error(file + ": " + fault), file_(std::move(file)), fault_(std::move(fault)) {}

namespace {

constexpr std::string_view kTypePrefix = "Brindle.Game.Common.";

// A thrown fault inside the reader; the caller adds the file name.
struct Fault {
  std::string text;
};

// Declared noreturn, so a reader may end in a call to it without returning a value. With an empty
// path the message stands alone.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw Fault{where.empty() ? what : where + ": " + what};
}

// A text from the file as a message quotes it: at most `limit` bytes, control and non-ASCII
// bytes escaped (an embedded NUL shows as \x00 and does not end the message), "..." when cut.
std::string Quoted(std::string_view text, std::size_t limit = 48) {
  std::string out;
  // The limit counts bytes of the source text. An escaped byte takes up to four characters, so the
  // result can be longer than the limit.
  const std::size_t n = std::min(text.size(), limit);
  for (std::size_t i = 0; i < n; ++i) {
    // Goes through unsigned char because a plain char may be negative for bytes from 0x80 up,
    // which would spoil the comparisons and the table index below.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // The high four bits come first, then the low four: a line feed, byte 10, becomes \x0a.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // With the default limit, a text of 60 bytes shows its first 48 and then "... (60 bytes)".
  if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// At the top level the path is empty and the key stands without a leading dot; deeper down,
// "goals[2]" and "amount" give "goals[2].amount".
std::string Child(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}
std::string Index(const std::string& where, std::size_t i) {
  return where + "[" + std::to_string(i) + "]";
}

int ReadInt(const json& j, const std::string& where) {
  if (j.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, including values too large for int64,
    // so they are compared as unsigned before narrowing.
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        Fail(where, "number out of 32-bit range");
      return static_cast<int>(v);
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Fail(where, "number out of 32-bit range");
    return static_cast<int>(v);
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // A whole number written as 5.0 is accepted as 5, while 5.5 is refused. The range is tested
    // before the cast, which is undefined for a double that int cannot hold.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      Fail(where, "expected an integer, got " + j.dump());
    return static_cast<int>(d);
  }
  Fail(where, "expected an integer, got " + std::string(j.type_name()));
}

float ReadFloat(const json& j, const std::string& where) {
  if (!j.is_number()) Fail(where, "expected a number, got " + std::string(j.type_name()));
  const double d = j.get<double>();
  // Tested as a double, since converting a value outside float's range is undefined; 1e39 fits a
  // double but is refused here.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    Fail(where, "expected a number that fits a float, got " + j.dump());
  return static_cast<float>(d);
}

// A value read from the file must lie in [low, high].
void Bound(int value, int low, int high, const std::string& where) {
  if (value < low || value > high)
    Fail(where, std::to_string(value) + " is outside " + std::to_string(low) + "-" + std::to_string(high));
}

std::string FloatText(float v) {
  // A stream keeps the message short: 0.05 prints as 0.05, where std::to_string would print
  // 0.050000.
  std::ostringstream out;
  out << v;
  return out.str();
}

// The smallest zoom a board is drawn at: below it the camera's view shrinks to nothing and
// the pixels per world unit overflow.
constexpr float kMinZoomLevel = 0.05f;

void Positive(float value, const std::string& where) {
  // Written as a negated comparison so that a NaN would fail as well as 0 and negative values.
  if (!(value > 0)) Fail(where, FloatText(value) + " must be above 0 (a zoom of 0 makes every tap miss)");
  if (value < kMinZoomLevel) Fail(where, FloatText(value) + " is below the smallest zoom, " + FloatText(kMinZoomLevel));
}

bool ReadBool(const json& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "expected true or false, got " + std::string(j.type_name()));
  return j.get<bool>();
}

std::string ReadString(const json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "expected a string, got " + std::string(j.type_name()));
  return j.get<std::string>();
}

// Strips spaces but not tabs or line breaks. The result is a view into the caller's text and must
// not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// An enumeration value: its name, its number, or a comma-separated list of names (combined).
template <typename E>
E EnumFromText(std::string_view text, const std::string& where) {
  // Values are merged with a bitwise OR, so a list naming the values 1 and 2 yields 3.
  unsigned combined = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part =
        Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    const auto value = EnumFromName<E>(part);
    if (!value) {
      // A number written as text, as an enumeration-keyed map may hold.
      int n = 0;
      // An empty part that reaches this point, as after a trailing comma, is not a number and ends
      // in the unknown-name fault.
      bool digits = !part.empty();
      for (char c : part) {
        // The size test comes before the multiplication, so n is at most 1000 when multiplied and
        // cannot overflow. A text such as 100000 is therefore reported as an unknown name instead
        // of an out-of-range value.
        if (c < '0' || c > '9' || n > 1000) {
          digits = false;
          break;
        }
        n = n * 10 + (c - '0');
      }
      if (!digits)
        Fail(where, "unknown " + std::string(EnumNames<E>::type) + " name \"" + Quoted(part) + "\"");
      combined |= static_cast<unsigned>(n);
    } else {
      combined |= static_cast<unsigned>(*value);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Tested after merging, because names that are valid alone can combine to a value beyond the end
  // of the names table.
  if (combined >= EnumNames<E>::names.size())
    Fail(where, std::string(EnumNames<E>::type) + " value " + std::to_string(combined) +
                    " out of range");
  return static_cast<E>(combined);
}

template <typename E>
E ReadEnum(const json& j, const std::string& where) {
  if (j.is_string()) return EnumFromText<E>(j.get_ref<const std::string&>(), where);
  if (j.is_number()) {
    // ReadInt makes the number checks, so 2.0 passes as 2 and a fraction is refused.
    const int n = ReadInt(j, where);
    // Negative numbers are ruled out first; converted to size_t they would become huge values.
    if (n < 0 || static_cast<std::size_t>(n) >= EnumNames<E>::names.size())
      Fail(where, std::string(EnumNames<E>::type) + " value " + std::to_string(n) +
                      " out of range");
    return static_cast<E>(n);
  }
  Fail(where, "expected a " + std::string(EnumNames<E>::type) + " name or number, got " +
                  std::string(j.type_name()));
}

// Returns its argument so that the check can wrap an expression, as ReadBoosterMap does with its
// array entries.
const json& RequireObject(const json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "expected an object, got " + std::string(j.type_name()));
  return j;
}

const json& RequireArray(const json& j, const std::string& where) {
  if (!j.is_array()) Fail(where, "expected an array, got " + std::string(j.type_name()));
  return j;
}

// Calls `fill(value, where)` when `key` is present in the object.
template <typename F>
void Field(const json& obj, std::string_view key, const std::string& where, F&& fill) {
  // A missing key skips the callback and leaves the record untouched. Keys that no reader asks for
  // are ignored without a fault.
  const auto it = obj.find(key);
  if (it != obj.end()) fill(*it, Child(where, key));
}

// The member name doubles as the JSON key, so renaming a record member changes the file format.
// These macros take the path from a variable called `where`, which must be in scope at the place
// of use.
#define JOLLOP_INT(obj, rec, name) \
  Field(obj, #name, where, [&](const json& v, const std::string& w) { rec.name = ReadInt(v, w); })
#define JOLLOP_FLOAT(obj, rec, name) \
  Field(obj, #name, where, [&](const json& v, const std::string& w) { rec.name = ReadFloat(v, w); })
#define JOLLOP_BOOL(obj, rec, name) \
  Field(obj, #name, where, [&](const json& v, const std::string& w) { rec.name = ReadBool(v, w); })
#define JOLLOP_STRING(obj, rec, name)                                                         \
  Field(obj, #name, where,                                                                    \
        [&](const json& v, const std::string& w) { rec.name = ReadString(v, w); })
#define JOLLOP_ENUM(obj, rec, name, E)                                                        \
  Field(obj, #name, where,                                                                    \
        [&](const json& v, const std::string& w) { rec.name = ReadEnum<E>(v, w); })

// A map keyed by BoosterType: an object keyed by value names, or an array of {Key, Value}.
template <typename V, typename R>
void ReadBoosterMap(const json& j, const std::string& where, BoosterMap<V>& map, R&& readValue) {
  // Entries are set one by one on top of what the map already holds: types the file does not name
  // keep their value, and a later entry for the same type replaces an earlier one.
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The key is text from the file, so it is quoted before it becomes part of a message path.
      const std::string w = Child(where, Quoted(it.key()));
      map.Set(EnumFromText<BoosterType>(it.key(), w), readValue(it.value(), w));
    }
    return;
  }
  if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string w = Index(where, i);
      const json& entry = RequireObject(j[i], w);
      const auto key = entry.find("Key");
      const auto value = entry.find("Value");
      if (key == entry.end() || value == entry.end()) Fail(w, "entry needs \"Key\" and \"Value\"");
      // The key goes through ReadEnum here, so the array form accepts a JSON number as well as a
      // name.
      map.Set(ReadEnum<BoosterType>(*key, Child(w, "Key")), readValue(*value, Child(w, "Value")));
    }
    return;
  }
  Fail(where, "expected an object or an array of Key/Value entries, got " +
                  std::string(j.type_name()));
}

// The short type name of a "$type" entry ("Brindle.Game.Common.BlockTile" -> "BlockTile").
std::string_view TypeName(const json& entry, const std::string& where) {
  const auto it = entry.find("$type");
  if (it == entry.end()) Fail(where, "entry has no \"$type\"");
  if (!it->is_string()) Fail(Child(where, "$type"), "\"$type\" must be a string");
  // A view into the entry's own string, so the returned name is valid only as long as the JSON
  // tree.
  std::string_view name = it->get_ref<const std::string&>();
  // An assembly qualifier (", Assembly-CSharp") may follow the type name.
  if (const auto comma = name.find(','); comma != std::string_view::npos)
    name = Trim(name.substr(0, comma));
  // The prefix is required: a bare "BlockTile" is refused. The substr call copes with names
  // shorter than the prefix.
  if (name.substr(0, kTypePrefix.size()) != kTypePrefix)
    Fail(Child(where, "$type"), "unknown type \"" + Quoted(name) + "\"");
  return name.substr(kTypePrefix.size());
}

LevelTileEntry ReadTile(const json& j, const std::string& where) {
  RequireObject(j, where);
  const std::string_view type = TypeName(j, where);
  if (type == "BlockTile") {
    // The "type" member is the kind of block and is separate from "$type", which picks the record.
    // A tile that gives neither member stays a Block1 without a blocker.
    BlockTile t;
    JOLLOP_ENUM(j, t, type, BlockType);
    JOLLOP_ENUM(j, t, blockerType, BlockerType);
    return t;
  }
  if (type == "BoosterTile") {
    BoosterTile t;
    JOLLOP_ENUM(j, t, type, BoosterType);
    JOLLOP_ENUM(j, t, blockerType, BlockerType);
    return t;
  }
  Fail(Child(where, "$type"), "\"" + Quoted(type) + "\" is not a level tile type");
}

std::shared_ptr<const Goal> ReadGoal(const json& j, const std::string& where) {
  RequireObject(j, where);
  const std::string_view type = TypeName(j, where);
  if (type == "ReachScoreGoal") {
    auto g = std::make_shared<ReachScoreGoal>();
    // The parentheses around *g are needed: the macro appends .score, which would otherwise bind
    // before the star.
    JOLLOP_INT(j, (*g), score);
    return g;
  }
  if (type == "CollectBlockGoal") {
    auto g = std::make_shared<CollectBlockGoal>();
    JOLLOP_ENUM(j, (*g), blockType, BlockType);
    JOLLOP_INT(j, (*g), amount);
    return g;
  }
  if (type == "CollectBlockerGoal") {
    auto g = std::make_shared<CollectBlockerGoal>();
    JOLLOP_ENUM(j, (*g), blockerType, BlockerType);
    JOLLOP_INT(j, (*g), amount);
    return g;
  }
  Fail(Child(where, "$type"), "\"" + Quoted(type) + "\" is not a goal type");
}

// The file's order of these entries is kept and matters later, because score lookups take the
// first match.
TileScoreOverrideEntry ReadScoreOverride(const json& j, const std::string& where) {
  RequireObject(j, where);
  const std::string_view type = TypeName(j, where);
  if (type == "BlockScore") {
    BlockScore s;
    JOLLOP_INT(j, s, score);
    JOLLOP_ENUM(j, s, type, BlockType);
    return s;
  }
  if (type == "BlockerScore") {
    BlockerScore s;
    JOLLOP_INT(j, s, score);
    JOLLOP_ENUM(j, s, type, BlockerType);
    return s;
  }
  if (type == "BoosterScore") {
    BoosterScore s;
    JOLLOP_INT(j, s, score);
    JOLLOP_ENUM(j, s, type, BoosterType);
    return s;
  }
  Fail(Child(where, "$type"), "\"" + Quoted(type) + "\" is not a tile score type");
}

template <typename T, typename R>
void ReadList(const json& obj, std::string_view key, const std::string& where, std::vector<T>& out,
              R&& readEntry) {
  Field(obj, key, where, [&](const json& v, const std::string& w) {
    RequireArray(v, w);
    // A list in the file replaces what the record held instead of adding to it.
    out.clear();
    out.reserve(v.size());
    // The index goes into the path, so a fault in the third goal is reported under "goals[2]".
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(readEntry(v[i], Index(w, i)));
  });
}

constexpr int kMaxDepth = 32;

json ParseText(std::string_view text) {
  // The member being read when the text fails names the fault's place (a number too large
  // for a double, 1e400, fails inside the parser, before any member is checked).
  std::string member;
  const json::parser_callback_t track = [&member](int depth, json::parse_event_t event, json& parsed) {
    // No level or configuration nests deeper than a few levels; a file of brackets stops here.
    if (depth > kMaxDepth) throw Fault{"nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    // Holds the last key the parser passed. It is not cleared when that member ends, so it marks
    // the nearest known place, not always the exact one.
    if (event == json::parse_event_t::key && parsed.is_string()) member = parsed.get<std::string>();
    // Returning true keeps the value; false would drop it from the tree.
    return true;
  };
  try {
    // A Fault thrown by the callback is not a json::exception, so it passes the handler below
    // unchanged.
    return json::parse(text.begin(), text.end(), track);
  } catch (const json::exception& e) {
    // The parser's own message can quote a whole token (megabytes of a bad string).
    const std::string what = "not valid JSON: " + Quoted(e.what(), 200);
    // Before the first key there is no member to name, and the message goes out without a place.
    throw Fault{member.empty() ? what : Quoted(member) + ": " + what};
  }
}

Level ReadLevel(const json& j) {
  // Left empty for the top level, so that paths start with the bare key.
  const std::string where;
  RequireObject(j, "level");
  Level level;
  JOLLOP_INT(j, level, id);
  JOLLOP_INT(j, level, width);
  JOLLOP_INT(j, level, height);
  // The tiles are read in file order and counted further down, once the size is known to be
  // acceptable.
  ReadList(j, "tiles", where, level.tiles, ReadTile);
  JOLLOP_ENUM(j, level, limitType, LimitType);
  JOLLOP_INT(j, level, limit);
  JOLLOP_INT(j, level, penalty);
  ReadList(j, "goals", where, level.goals, ReadGoal);
  ReadList(j, "availableColors", where, level.availableColors,
           [](const json& v, const std::string& w) { return ReadEnum<ColorBlockType>(v, w); });
  JOLLOP_INT(j, level, score1);
  JOLLOP_INT(j, level, score2);
  JOLLOP_INT(j, level, score3);
  JOLLOP_BOOL(j, level, awardBoostersWithRemainingMoves);
  JOLLOP_ENUM(j, level, awardedBoosterType, BoosterType);
  JOLLOP_INT(j, level, collectableChance);
  Field(j, "availableBoosters", where, [&](const json& v, const std::string& w) {
    ReadBoosterMap(v, w, level.availableBoosters, ReadBool);
  });

  // The board code relies on these; a file that breaks them cannot be played. The size is
  // checked before the tiles are counted, so a huge board is named as such.
  if (level.width > FileBounds::kMaxBoardSide) Bound(level.width, 1, FileBounds::kMaxBoardSide, "width");
  if (level.height > FileBounds::kMaxBoardSide) Bound(level.height, 1, FileBounds::kMaxBoardSide, "height");
  if (level.width < 1 || level.height < 1)
    Fail("", "width and height must be at least 1 (got " + std::to_string(level.width) + "x" +
                 std::to_string(level.height) + ")");
  // A board of 8 by 9 needs exactly 72 entries; a hole is written as a tile, so it counts too.
  const long long cells = static_cast<long long>(level.width) * level.height;
  if (static_cast<long long>(level.tiles.size()) != cells)
    Fail("tiles", "holds " + std::to_string(level.tiles.size()) + " entries, width x height is " +
                      std::to_string(cells));
  // The record starts with no colors, so a file without this key fails here as well.
  if (level.availableColors.empty()) Fail("availableColors", "must not be empty");
  using B = FileBounds;
  Bound(level.width, 1, B::kMaxBoardSide, "width");
  Bound(level.height, 1, B::kMaxBoardSide, "height");
  // A limit of 0 and star thresholds out of order are playable (the level ends at its first
  // check; the stars follow the thresholds as written): the designer's check warns of them.
  Bound(level.limit, 0, B::kMaxLimit, "limit");
  // Unlike the limit, the penalty may have either sign.
  Bound(level.penalty, -B::kMaxLimit, B::kMaxLimit, "penalty");
  Bound(level.collectableChance, 0, 100, "collectableChance");
  Bound(level.score1, 0, B::kMaxScore, "score1");
  Bound(level.score2, 0, B::kMaxScore, "score2");
  Bound(level.score3, 0, B::kMaxScore, "score3");
  for (std::size_t i = 0; i < level.goals.size(); ++i) {
    // The three goal classes are final and separate, so at most one of these casts succeeds for a
    // goal.
    const Goal* g = level.goals[i].get();
    const std::string w = Index("goals", i);
    if (const auto* s = dynamic_cast<const ReachScoreGoal*>(g)) Bound(s->score, 0, B::kMaxScore, Child(w, "score"));
    if (const auto* b = dynamic_cast<const CollectBlockGoal*>(g))
      Bound(b->amount, 0, B::kMaxGoalAmount, Child(w, "amount"));
    if (const auto* b = dynamic_cast<const CollectBlockerGoal*>(g))
      Bound(b->amount, 0, B::kMaxGoalAmount, Child(w, "amount"));
  }
  // Presence is what counts: a type listed as false passes. The record starts without entries
  // here, so a level file has to name each type.
  for (int i = 0; i < kNumBoosterTypes; ++i)
    if (!level.availableBoosters.Has(static_cast<BoosterType>(i)))
      Fail("availableBoosters",
           "has no entry for " + std::string(NameOf(static_cast<BoosterType>(i))));
  return level;
}

GameConfiguration ReadConfiguration(const json& j) {
  const std::string where;
  RequireObject(j, "configuration");
  // The constructor fills the three booster maps, so a file may name some types and leave the
  // others at their defaults.
  GameConfiguration c;
  JOLLOP_INT(j, c, maxLives);
  JOLLOP_INT(j, c, timeToNextLife);
  JOLLOP_INT(j, c, livesRefillCost);
  JOLLOP_INT(j, c, initialCoins);
  JOLLOP_INT(j, c, numExtraMoves);
  JOLLOP_INT(j, c, extraMovesCost);
  JOLLOP_INT(j, c, numExtraTime);
  JOLLOP_INT(j, c, extraTimeCost);
  JOLLOP_INT(j, c, defaultTileScore);
  ReadList(j, "tileScoreOverrides", where, c.tileScoreOverrides, ReadScoreOverride);
  Field(j, "boosterNeededMatches", where, [&](const json& v, const std::string& w) {
    ReadBoosterMap(v, w, c.boosterNeededMatches, ReadInt);
  });
  Field(j, "ingameBoosterAmount", where, [&](const json& v, const std::string& w) {
    ReadBoosterMap(v, w, c.ingameBoosterAmount, ReadInt);
  });
  Field(j, "ingameBoosterCost", where, [&](const json& v, const std::string& w) {
    ReadBoosterMap(v, w, c.ingameBoosterCost, ReadInt);
  });
  JOLLOP_FLOAT(j, c, defaultZoomLevel);
  JOLLOP_FLOAT(j, c, defaultCanvasScalingMatch);
  ReadList(j, "resolutionOverrides", where, c.resolutionOverrides,
           [](const json& v, const std::string& where) {
             // The lambda's own `where` hides the outer one, so the macros below report the
             // entry's path, such as "resolutionOverrides[0].width".
             RequireObject(v, where);
             ResolutionOverride o;
             JOLLOP_STRING(v, o, name);
             JOLLOP_INT(v, o, width);
             JOLLOP_INT(v, o, height);
             JOLLOP_FLOAT(v, o, zoomLevel);
             JOLLOP_FLOAT(v, o, canvasScalingMatch);
             return o;
           });
  JOLLOP_INT(j, c, rewardedAdCoins);
  using B = FileBounds;
  Bound(c.maxLives, 0, B::kMaxLives, "maxLives");
  Bound(c.timeToNextLife, 0, B::kMaxSecondsPerLife, "timeToNextLife");
  Bound(c.numExtraMoves, 0, B::kMaxLimit, "numExtraMoves");
  Bound(c.numExtraTime, 0, B::kMaxLimit, "numExtraTime");
  Bound(c.defaultTileScore, 0, B::kMaxTileScore, "defaultTileScore");
  // The three score records share the score member, so one generic lambda covers the variant.
  for (std::size_t i = 0; i < c.tileScoreOverrides.size(); ++i)
    std::visit([&](const auto& o) { Bound(o.score, 0, B::kMaxTileScore, Child(Index("tileScoreOverrides", i), "score")); },
               c.tileScoreOverrides[i]);
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto type = static_cast<BoosterType>(b);
    const std::string name(NameOf(type));
    // The upper end is the number of cells on the largest allowed board. Defaults that the file
    // did not replace are checked too.
    Bound(c.boosterNeededMatches[type], 1, B::kMaxBoardSide * B::kMaxBoardSide, Child("boosterNeededMatches", name));
    Bound(c.ingameBoosterAmount[type], 0, B::kMaxPrice, Child("ingameBoosterAmount", name));
    Bound(c.ingameBoosterCost[type], 0, B::kMaxPrice, Child("ingameBoosterCost", name));
  }
  // The record starts at 0, so a file that leaves this key out is refused here.
  Positive(c.defaultZoomLevel, "defaultZoomLevel");
  for (std::size_t i = 0; i < c.resolutionOverrides.size(); ++i)
    Positive(c.resolutionOverrides[i].zoomLevel, Child(Index("resolutionOverrides", i), "zoomLevel"));
  ReadList(j, "iapItems", where, c.iapItems, [](const json& v, const std::string& where) {
    RequireObject(v, where);
    IapItem item;
    JOLLOP_STRING(v, item, storeId);
    JOLLOP_INT(v, item, numCoins);
    JOLLOP_INT(v, item, discount);
    JOLLOP_BOOL(v, item, mostPopular);
    JOLLOP_BOOL(v, item, bestValue);
    JOLLOP_ENUM(v, item, coinIcon, CoinIcon);
    return item;
  });
  return c;
}

#undef JOLLOP_INT
#undef JOLLOP_FLOAT
#undef JOLLOP_BOOL
#undef JOLLOP_STRING
#undef JOLLOP_ENUM

}  // namespace

// Returns the whole content of a regular file of at most `cap` bytes, with exactly `cap` still
// accepted. The failures reported below close the descriptor before they throw, once it is open.
std::string ReadBoundedFile(const std::string& path, std::size_t cap) {
  // Non-blocking, so that opening a FIFO returns at once; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw LevelFormatError(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat st {};
  // fstat asks about the opened descriptor, so the file checked is the one read even if the path
  // is replaced meanwhile. Directories and devices are refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw LevelFormatError(path, "is not a regular file");
  }
  // The reported size allows a refusal before any content is read.
  if (static_cast<std::uint64_t>(st.st_size) > cap) {
    ::close(fd);
    throw LevelFormatError(path, "is larger than " + std::to_string(cap) + " bytes");
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before data arrived, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw LevelFormatError(path, std::string("cannot be read: ") + std::strerror(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each block, so the text exceeds the cap by at most one buffer of 16384 bytes
    // before reading stops.
    if (text.size() > cap) {  // grew while being read
      ::close(fd);
      throw LevelFormatError(path, "is larger than " + std::to_string(cap) + " bytes");
    }
  }
  ::close(fd);
  return text;
}

namespace {
std::string ReadFile(const std::string& path) { return ReadBoundedFile(path, kMaxLevelFileSize); }
}  // namespace

Level ParseLevel(std::string_view text, std::string_view source) {
  try {
    // Parsing and checking both run inside the try, so syntax faults and range faults leave with
    // the source name attached.
    return ReadLevel(ParseText(text));
  } catch (const Fault& f) {
    throw LevelFormatError(std::string(source), f.text);
  }
}

GameConfiguration ParseGameConfiguration(std::string_view text, std::string_view source) {
  try {
    return ReadConfiguration(ParseText(text));
  } catch (const Fault& f) {
    throw LevelFormatError(std::string(source), f.text);
  }
}

template <>
Level LoadJsonFile<Level>(const std::string& path) {
  // The path doubles as the source name in messages. A failed read already throws a
  // LevelFormatError and needs no translation.
  return ParseLevel(ReadFile(path), path);
}

template <>
GameConfiguration LoadJsonFile<GameConfiguration>(const std::string& path) {
  return ParseGameConfiguration(ReadFile(path), path);
}

std::string ResourceFilePath(std::string_view resourceDir, std::string_view resourcePath) {
  std::string path(resourceDir);
  // Adds the slash only where it is missing: "data" and "data/" with "Levels/3" both give
  // "data/Levels/3.json", and an empty directory gives the relative "Levels/3.json".
  if (!path.empty() && path.back() != '/') path += '/';
  path += resourcePath;
  path += ".json";
  return path;
}

}  // namespace jollop::board
