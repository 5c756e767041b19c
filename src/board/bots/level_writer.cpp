/*
 * Turns a level record into JSON text. LevelFileText adds the fields in a fixed sequence and hands
 * the tiles and goals to Tile and GoalJson, which tag each object with its record type. Because
 * ordered_json keeps insertion order, the order of the assignments is the order in the file, so
 * moving a line here changes the output.
 */
#include "board/bots/level_writer.h"

#include <nlohmann/json.hpp>

namespace jollop::board {

namespace {
using nlohmann::ordered_json;
constexpr const char* kPrefix = "Brindle.Game.Common.";

std::string TypeName(const char* record) { return std::string(kPrefix) + record; }

// The "$type" entry goes in first and so leads the object; it tells blocks and boosters apart, as
// both share the other two field names. std::get throws if the entry holds neither kind.
ordered_json Tile(const LevelTileEntry& tile) {
  ordered_json j;
  if (const auto* b = std::get_if<BlockTile>(&tile)) {
    j["$type"] = TypeName("BlockTile");
    j["type"] = std::string(NameOf(b->type));
    j["blockerType"] = std::string(NameOf(b->blockerType));
  } else {
    const auto& t = std::get<BoosterTile>(tile);
    j["$type"] = TypeName("BoosterTile");
    j["type"] = std::string(NameOf(t.type));
    j["blockerType"] = std::string(NameOf(t.blockerType));
  }
  return j;
}

ordered_json GoalJson(const Goal& goal) {
  ordered_json j;
  if (const auto* g = dynamic_cast<const ReachScoreGoal*>(&goal)) {
    j["$type"] = TypeName("ReachScoreGoal");
    j["score"] = g->score;
  } else if (const auto* c = dynamic_cast<const CollectBlockGoal*>(&goal)) {
    j["$type"] = TypeName("CollectBlockGoal");
    j["blockType"] = std::string(NameOf(c->blockType));
    j["amount"] = c->amount;
  } else {
    // The last branch casts to a reference, so an unknown goal type throws std::bad_cast instead
    // of being written under the wrong type.
    const auto& b = dynamic_cast<const CollectBlockerGoal&>(goal);
    j["$type"] = TypeName("CollectBlockerGoal");
    j["blockerType"] = std::string(NameOf(b.blockerType));
    j["amount"] = b.amount;
  }
  return j;
}
}  // namespace

std::string LevelFileText(const Level& level) {
  ordered_json j;
  j["id"] = level.id;
  j["width"] = level.width;
  j["height"] = level.height;
  // Tiles are written in the order the level stores them. Starting from array() makes an empty
  // list come out as [] and not as null.
  ordered_json tiles = ordered_json::array();
  for (const auto& t : level.tiles) tiles.push_back(Tile(t));
  j["tiles"] = std::move(tiles);
  j["limitType"] = std::string(NameOf(level.limitType));
  j["limit"] = level.limit;
  j["penalty"] = level.penalty;
  ordered_json goals = ordered_json::array();
  for (const auto& g : level.goals) goals.push_back(GoalJson(*g));
  j["goals"] = std::move(goals);
  ordered_json colors = ordered_json::array();
  for (const auto c : level.availableColors) colors.push_back(std::string(NameOf(c)));
  j["availableColors"] = std::move(colors);
  j["score1"] = level.score1;
  j["score2"] = level.score2;
  j["score3"] = level.score3;
  j["awardBoostersWithRemainingMoves"] = level.awardBoostersWithRemainingMoves;
  j["awardedBoosterType"] = std::string(NameOf(level.awardedBoosterType));
  j["collectableChance"] = level.collectableChance;
  ordered_json boosters = ordered_json::object();
  // Every booster type gets an entry, false when the level has none for it. Has is asked first, so
  // the value is looked up only for a type that is present.
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto t = static_cast<BoosterType>(b);
    boosters[std::string(NameOf(t))] = level.availableBoosters.Has(t) && level.availableBoosters[t];
  }
  j["availableBoosters"] = std::move(boosters);
  // dump(1) puts each value on its own line, indented by one space per level, and the text ends
  // with a newline.
  return j.dump(1) + "\n";
}

}  // namespace jollop::board
