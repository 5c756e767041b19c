/*
 * Feeds the level and game configuration readers good and broken JSON and checks the values or the
 * fault they produce. Most tests take the small level built by LevelText, append members to it and
 * hand the text to ParseLevel, while others go through ParseGameConfiguration or read real paths
 * with LoadJsonFile. Appended members often repeat a key the level already has, so these tests
 * depend on the later of two equal keys deciding the value. The rejection tests share one pattern:
 * a parse that returns is recorded as a failure, and a LevelFormatError is caught and its fault
 * text searched for an expected part.
 */
#include <filesystem>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/level/level_format.h"
#include "board/bots/level_check.h"
#include "board/rules/tile_entity.h"

namespace jollop::board {
namespace {

// A small valid level; tests replace parts of it.
std::string LevelText(const std::string& extra = "", const std::string& tiles = "",
                      const std::string& boosters = "") {
  // The four default tiles match the 2 x 2 size written below. A test that passes its own list
  // must supply width x height entries too, or the tile count fault hides the one it is after.
  const std::string t = tiles.empty()
                            ? R"([{"$type":"Brindle.Game.Common.BlockTile","type":"RandomBlock","blockerType":"None"},
        {"$type":"Brindle.Game.Common.BlockTile","type":"Block2","blockerType":"Ice"},
        {"$type":"Brindle.Game.Common.BoosterTile","type":"Dynamite","blockerType":"None"},
        {"$type":"Brindle.Game.Common.BlockTile","type":"Empty","blockerType":"None"}])"
                            : tiles;
  // All four booster types are present because a level whose map lacks one is refused, even if the
  // value would be false.
  const std::string b = boosters.empty()
                            ? R"({"HorizontalBomb":true,"VerticalBomb":false,"Dynamite":true,"ColorBomb":false})"
                            : boosters;
  // `extra` lands just before the closing brace, so it has to start with a comma. For example
  // `,"width":3` gives a second width after the first; the level then reads as 3 x 2 and its 4
  // tiles no longer fit.
  return R"({"id":7,"width":2,"height":2,"tiles":)" + t +
         R"(,"limitType":"Moves","limit":20,
      "goals":[{"$type":"Brindle.Game.Common.ReachScoreGoal","score":500},
               {"$type":"Brindle.Game.Common.CollectBlockGoal","blockType":"Collectable","amount":3},
               {"$type":"Brindle.Game.Common.CollectBlockerGoal","blockerType":"Ice","amount":2}],
      "availableColors":["ColorBlock1","ColorBlock4"],"score1":100,"score2":200,"score3":300,
      "awardBoostersWithRemainingMoves":true,"awardedBoosterType":"ColorBomb","collectableChance":40,
      "availableBoosters":)" + b + extra + "}";
}

TEST(LevelFormat, ReadsEveryFieldOfALevel) {
  const Level level = ParseLevel(LevelText(), "Levels/7");
  EXPECT_EQ(level.id, 7);
  // Fatal on purpose, since the lines below index into the list.
  ASSERT_EQ(level.tiles.size(), 4u);
  // std::get throws if the variant holds another alternative, so this also proves that "$type"
  // selected the tile class.
  EXPECT_EQ(std::get<BlockTile>(level.tiles[0]).type, BlockType::RandomBlock);
  EXPECT_EQ(std::get<BlockTile>(level.tiles[1]).blockerType, BlockerType::Ice);
  EXPECT_EQ(std::get<BoosterTile>(level.tiles[2]).type, BoosterType::Dynamite);
  // The fourth tile is a BlockTile whose type is Empty; a hole has no tile class of its own in the
  // file.
  EXPECT_TRUE(IsHoleTile(level.tiles[3]));
  EXPECT_EQ(level.limit, 20);
  EXPECT_EQ(level.penalty, 0);  // absent key keeps the constructed value
  ASSERT_EQ(level.goals.size(), 3u);
  // The description is built from the parsed goal, so one string checks the goal's class, its
  // number and its place in the list.
  EXPECT_EQ(level.goals[0]->Description(), "Reach 500 points");
  EXPECT_EQ(level.goals[1]->Description(), "Collect 3 Collectable");
  EXPECT_EQ(level.goals[2]->Description(), "Collect 2 Ice");
  EXPECT_EQ(level.availableColors.size(), 2u);
  EXPECT_EQ(level.availableColors[1], ColorBlockType::ColorBlock4);
  EXPECT_TRUE(level.awardBoostersWithRemainingMoves);
  EXPECT_EQ(level.awardedBoosterType, BoosterType::ColorBomb);
  EXPECT_EQ(level.collectableChance, 40);
  EXPECT_TRUE(level.availableBoosters[BoosterType::Dynamite]);
  // An entry given as false must read back as false, not merely be absent.
  EXPECT_FALSE(level.availableBoosters[BoosterType::VerticalBomb]);
}

TEST(LevelFormat, AlternativeEncodingsLoadTheSame) {
  // Enumerations as numbers, maps as Key/Value arrays.
  const Level level = ParseLevel(
      LevelText(R"(,"limitType":1,"penalty":2)", "",
                R"([{"Key":"HorizontalBomb","Value":true},{"Key":"VerticalBomb","Value":false},
                    {"Key":"Dynamite","Value":true},{"Key":3,"Value":false}])"),
      "inline");
  // The level text already says "Moves"; the appended number 1 comes later and wins, and it stands
  // for Time.
  EXPECT_EQ(level.limitType, LimitType::Time);
  EXPECT_EQ(level.penalty, 2);
  EXPECT_TRUE(level.availableBoosters[BoosterType::Dynamite]);
  // This entry was written with the number 3 as its key, so numeric keys have to reach the same
  // slot as names.
  EXPECT_FALSE(level.availableBoosters[BoosterType::ColorBomb]);
  // Full() looks at which entries were given, not at their values: two of the four here are false.
  EXPECT_TRUE(level.availableBoosters.Full());
}

// Each text breaks the level in one place, and the fault has to point to it. Matching a part of
// the message leaves its remaining wording free to change.
TEST(LevelFormat, RejectsBrokenFilesNamingTheFault) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  const std::string fourTiles = LevelText();
  // Some cases are shaped so that just one check can catch them. "zero width" pairs 0 x 0 with an
  // empty tile list, so the count agrees and the size rule must refuse it. "goal in tiles" uses a
  // class name that is valid among goals but not among tiles. "wrong bool" shows that 1 is not
  // taken for true, although enumerations do accept numbers.
  const std::vector<Case> cases = {
      {"bad json", "{\"id\":", "not valid JSON"},
      {"wrong type", LevelText(R"(,"limit":"many")"), "limit: expected an integer"},
      {"wrong bool", LevelText(R"(,"awardBoostersWithRemainingMoves":1)"), "expected true or false"},
      {"tile count", LevelText(R"(,"width":3)"), "tiles: holds 4 entries, width x height is 6"},
      {"empty colours", LevelText(R"(,"availableColors":[])"), "availableColors: must not be empty"},
      {"missing booster", LevelText("", "", R"({"HorizontalBomb":true,"VerticalBomb":true,"Dynamite":true})"),
       "availableBoosters: has no entry for ColorBomb"},
      {"unknown $type",
       LevelText("", R"([{"$type":"Brindle.Game.Common.MagicTile","type":"Block1"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"}])"),
       "tiles[0].$type: \"MagicTile\" is not a level tile type"},
      {"$type not a string",
       LevelText("", R"([{"$type":5},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"}])"),
       "\"$type\" must be a string"},
      {"no $type",
       LevelText("", R"([{"type":"Block1"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"}])"),
       "tiles[0]: entry has no \"$type\""},
      {"goal in tiles",
       LevelText("", R"([{"$type":"Brindle.Game.Common.ReachScoreGoal"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"}])"),
       "is not a level tile type"},
      {"unknown name", LevelText(R"(,"limitType":"Turns")"), "unknown LimitType name \"Turns\""},
      {"number out of range", LevelText(R"(,"awardedBoosterType":9)"), "BoosterType value 9 out of range"},
      {"not an object", "[1,2]", "expected an object"},
      {"zero width", LevelText(R"(,"width":0,"height":0,"tiles":[])"), "width and height must be at least 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLevel(c.text, "Levels/7");
      // Non-fatal, so the remaining cases still run. An exception of another type is not caught
      // here and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const LevelFormatError& e) {
      EXPECT_EQ(e.file(), "Levels/7");
      // what() carries the file label in front of the fault, while fault() holds the bare message.
      EXPECT_NE(std::string(e.what()).find("Levels/7: "), std::string::npos);
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
}

// Text from the file ends up in error messages, so it must be shortened and escaped there. The 10
// MB strings also show that ParseLevel itself does not apply the 4194304 byte bound that
// LoadJsonFile puts on files.
TEST(LevelFormat, FaultsQuoteAShortEscapedPrefixOfTheFileAndNameTheMember) {
  const auto tile = [](const std::string& type) {
    return R"([{"$type":")" + type + R"(","type":"RandomBlock"},)" +
           R"({"$type":"Brindle.Game.Common.BlockTile","type":"Block2"},)" +
           R"({"$type":"Brindle.Game.Common.BlockTile","type":"Block2"},)" +
           R"({"$type":"Brindle.Game.Common.BlockTile","type":"Block2"}])";
  };
  struct Case {
    const char* name;
    std::string text;
    // Every part has to occur, in any order.
    std::vector<std::string> shows;  // parts of the fault
  };
  // The reported length is 10000000, not 10000020: the 20 characters of "Brindle.Game.Common." are
  // dropped before the name is quoted and measured. The NUL arrives as a JSON escape, is decoded
  // by the parser and must come out as the four visible characters \x00. The 1e400 case is a
  // syntax-level fault that still names its member.
  const std::vector<Case> cases = {
      {"a 10 MB type name", LevelText("", tile("Brindle.Game.Common." + std::string(10'000'000, 'A'))),
       {"tiles[0].$type: \"AAAA", "... (10000000 bytes)\" is not a level tile type"}},
      {"a type name with a NUL inside", LevelText("", tile("Brindle.Game.Common.Bl\\u0000ockTile")),
       {"\"Bl\\x00ockTile\" is not a level tile type"}},
      {"an unknown enumeration name of 10 MB", LevelText(R"(,"limitType":")" + std::string(10'000'000, 'M') + R"(")"),
       {"limitType: unknown", "... (10000000 bytes)"}},
      {"a number too large for a double", LevelText(R"(,"limit":1e400)"), {"limit: not valid JSON"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLevel(c.text, "Levels/7");
      ADD_FAILURE() << "accepted";
    } catch (const LevelFormatError& e) {
      // The bound covers the whole fault, so neither 10 MB name can be copied into it in full.
      EXPECT_LT(e.fault().size(), 400u);
      // strlen stops at the first NUL and size() does not, so they agree only if the message holds
      // no raw NUL and reads whole as a C string.
      EXPECT_EQ(std::string(e.what()).size(), std::strlen(e.what())) << "cut at a NUL";
      for (const std::string& part : c.shows) EXPECT_NE(e.fault().find(part), std::string::npos) << part << " in " << e.fault();
    }
  }
}

// Paths that are not plain files must be refused before their content is read: /dev/zero never
// ends, and opening a FIFO for reading normally blocks until a writer appears, which would hang
// the test.
TEST(LevelFormat, OnlyABoundedRegularFileIsReadAndDeepNestingStops) {
  // The process id keeps test processes running at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("jollop-level-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir / "big.json").string();
  // One byte over the bound, so the size check alone decides. The temporary stream is destroyed at
  // the end of the statement, which flushes and closes the file before it is loaded.
  std::ofstream(big) << std::string(kMaxLevelFileSize + 1, ' ');
  const std::string brackets = (dir / "brackets.json").string();
  // One byte under the bound, so the size check passes and the nesting limit has to stop it. A
  // parser recursing once per bracket would go about four million levels deep.
  std::ofstream(brackets) << std::string(kMaxLevelFileSize - 1, '[');
  const std::pair<std::string, const char*> cases[] = {
      {"/dev/zero", "is not a regular file"},
      {fifo, "is not a regular file"},
      {dir.string(), "is not a regular file"},
      {big, "is larger than 4194304 bytes"},
      {brackets, "nested deeper than 32 levels"},
      {(dir / "missing.json").string(), "cannot be read"},
  };
  for (const auto& [path, fault] : cases) {
    SCOPED_TRACE(path);
    try {
      LoadJsonFile<Level>(path);
      ADD_FAILURE() << "accepted";
    } catch (const LevelFormatError& e) {
      EXPECT_NE(e.fault().find(fault), std::string::npos) << e.fault();
    }
  }
  // The checks in the loop are non-fatal, so a failed case still reaches this cleanup.
  std::filesystem::remove_all(dir);
}

// A tile list of `cells` random blocks.
std::string RandomTiles(int cells) {
  // Zero cells give "[]". The entries leave out blockerType and rely on its constructed value.
  std::string t = "[";
  for (int i = 0; i < cells; ++i)
    t += std::string(i ? "," : "") + R"({"$type":"Brindle.Game.Common.BlockTile","type":"RandomBlock"})";
  return t + "]";
}

// These texts are well formed apart from 1e400, and their numbers fit an int, so it is the range
// rules that must refuse them.
TEST(LevelFormat, RejectsValuesTheBoardCannotPlayNamingFileAndField) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  // The expected parts often stop after "outside", which leaves the upper bounds free to be tuned;
  // where a bound is spelled out, as in 0-100 or 1-16, changing it breaks the case. The two board
  // sizes come with exactly 100 and 17 tiles, so the tile count agrees and the size limit is what
  // rejects them.
  const std::vector<Case> cases = {
      {"limit 1e400", LevelText(R"(,"limit":1e400)"), "not valid JSON"},
      {"negative time limit", LevelText(R"(,"limitType":"Time","limit":-5)"), "limit: -5 is outside 0-"},
      {"extreme limit", LevelText(R"(,"limit":2147483647)"), "limit: 2147483647 is outside"},
      {"extreme penalty", LevelText(R"(,"penalty":2147483647)"), "penalty: 2147483647 is outside"},
      {"most negative penalty", LevelText(R"(,"penalty":-2147483648)"), "penalty: -2147483648 is outside"},
      {"chance above 100", LevelText(R"(,"collectableChance":101)"), "collectableChance: 101 is outside 0-100"},
      {"negative chance", LevelText(R"(,"collectableChance":-1)"), "collectableChance: -1 is outside 0-100"},
      {"negative star score", LevelText(R"(,"score1":-1)"), "score1: -1 is outside"},
      {"extreme star score", LevelText(R"(,"score3":2147483647)"), "score3: 2147483647 is outside"},
      {"extreme goal amount",
       LevelText(R"(,"goals":[{"$type":"Brindle.Game.Common.CollectBlockGoal","blockType":"Block1","amount":2147483647}])"),
       "goals[0].amount: 2147483647 is outside"},
      {"negative goal score",
       LevelText(R"(,"goals":[{"$type":"Brindle.Game.Common.ReachScoreGoal","score":-2147483648}])"),
       "goals[0].score: -2147483648 is outside"},
      {"board wider than a screen", LevelText(R"(,"width":100,"height":1,"tiles":)" + RandomTiles(100)),
       "width: 100 is outside 1-16"},
      {"board taller than a screen", LevelText(R"(,"width":1,"height":17,"tiles":)" + RandomTiles(17)),
       "height: 17 is outside 1-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLevel(c.text, "Levels/7");
      ADD_FAILURE() << "accepted";
    } catch (const LevelFormatError& e) {
      EXPECT_EQ(e.file(), "Levels/7");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
  // Values the rules can play load (the designer's check warns of them): a limit of 0, star
  // thresholds out of order.
  for (const auto& [name, text, warning] :
       {std::tuple{"zero limit", LevelText(R"(,"limit":0)"), "limit 0 is outside 1-"},
        std::tuple{"stars out of order", LevelText(R"(,"score1":300,"score2":200)"), "star thresholds out of order"}}) {
    // Here the reader has to accept the text and the warning has to come from CheckLevel. With
    // score1 300 and score2 200, the thresholds run 300, 200, 300.
    SCOPED_TRACE(name);
    Level level;
    // Declared outside the macro because the macro runs its statement in a block of its own. It is
    // fatal because a level that failed to load has nothing to check.
    ASSERT_NO_THROW(level = ParseLevel(text, "Levels/7"));
    const std::vector<std::string> warnings = CheckLevel(level);
    // The init capture makes a string copy; before C++20 a lambda cannot capture a structured
    // binding such as `warning` directly.
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [w = std::string(warning)](const std::string& s) { return s.find(w) != std::string::npos; }));
  }
  // The largest board a screen shows is accepted.
  EXPECT_EQ(ParseLevel(LevelText(R"(,"width":16,"height":16,"tiles":)" + RandomTiles(256)), "Levels/7").width, 16);
}

TEST(GameConfigurationFormat, RejectsValuesTheBoardCannotUseNamingFileAndField) {
  // Left without its closing brace: each case adds its members and closes the object. A second
  // defaultZoomLevel replaces the 1.25 given here.
  const std::string base = R"({"defaultZoomLevel":1.25,"timeToNextLife":1200,"maxLives":5)";
  // The first case does not use `base`: a missing zoom stays 0 and is refused, so the key is
  // required in practice. 1e-40 is above 0 yet under 0.05, so the sign check alone would let it
  // through. 1e39 fits a double but not a float and gets its own fault, while 1e400 fits neither
  // and is reported as invalid JSON.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {R"({"timeToNextLife":1200})", "defaultZoomLevel: 0 must be above 0"},
      {base + R"(,"defaultZoomLevel":-1})", "defaultZoomLevel: -1 must be above 0"},
      {base + R"(,"defaultZoomLevel":1e-40})", "is below the smallest zoom, 0.05"},
      {base + R"(,"defaultZoomLevel":0.001})", "defaultZoomLevel: 0.001 is below the smallest zoom, 0.05"},
      {base + R"(,"resolutionOverrides":[{"width":1,"height":1,"zoomLevel":0.01}]})",
       "resolutionOverrides[0].zoomLevel: 0.01 is below the smallest zoom, 0.05"},
      {base + R"(,"defaultZoomLevel":1e39})", "defaultZoomLevel: expected a number that fits a float"},
      {base + R"(,"resolutionOverrides":[{"width":1,"height":1,"zoomLevel":0}]})",
       "resolutionOverrides[0].zoomLevel: 0 must be above 0"},
      {base + R"(,"defaultTileScore":2147483647})", "defaultTileScore: 2147483647 is outside"},
      {base + R"(,"tileScoreOverrides":[{"$type":"Brindle.Game.Common.BlockScore","type":"Block1","score":-5}]})",
       "tileScoreOverrides[0].score: -5 is outside"},
      {base + R"(,"numExtraMoves":2147483647})", "numExtraMoves: 2147483647 is outside"},
      {base + R"(,"boosterNeededMatches":{"Dynamite":0}})", "boosterNeededMatches.Dynamite: 0 is outside"},
      {base + R"(,"ingameBoosterCost":{"Dynamite":-1}})", "ingameBoosterCost.Dynamite: -1 is outside"},
      {base + R"(,"maxLives":1e400})", "not valid JSON"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    try {
      ParseGameConfiguration(text, "game_configuration");
      ADD_FAILURE() << "accepted";
    } catch (const LevelFormatError& e) {
      EXPECT_EQ(e.file(), "game_configuration");
      EXPECT_NE(e.fault().find(fault), std::string::npos) << e.fault();
    }
  }
}

// Block4 as the result rules out a reader that keeps just the first or the last name of the list.
TEST(LevelFormat, CommaListsCombineEnumerationValues) {
  // Block2 (1) | Block3 (2) is 3, Block4.
  const Level level = ParseLevel(
      LevelText("", R"([{"$type":"Brindle.Game.Common.BlockTile","type":"Block2, Block3"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"},{"$type":"Brindle.Game.Common.BlockTile"}])"),
      "inline");
  EXPECT_EQ(std::get<BlockTile>(level.tiles[0]).type, BlockType::Block4);
  EXPECT_EQ(std::get<BlockTile>(level.tiles[1]).type, BlockType::Block1);  // constructed value
}

// A map in the file changes the entries it names and leaves the others at their defaults, unlike a
// level's availableBoosters, which must be complete.
TEST(GameConfigurationFormat, DefaultsAndPartialMaps) {
  const GameConfiguration c = ParseGameConfiguration(
      R"({"boosterNeededMatches":{"Dynamite":4},"defaultTileScore":10,"defaultZoomLevel":1,
          "tileScoreOverrides":[
            {"$type":"Brindle.Game.Common.BlockScore","type":"Block2","score":15},
            {"$type":"Brindle.Game.Common.BlockScore","type":"Block2","score":99},
            {"$type":"Brindle.Game.Common.BlockerScore","type":"Ice","score":25},
            {"$type":"Brindle.Game.Common.BoosterScore","type":"ColorBomb","score":70}],
          "iapItems":[{"storeId":"a","numCoins":5,"coinIcon":"Large"}]})",
      "game_configuration");
  EXPECT_EQ(c.boosterNeededMatches[BoosterType::HorizontalBomb], 5);
  EXPECT_EQ(c.boosterNeededMatches[BoosterType::VerticalBomb], 5);
  EXPECT_EQ(c.boosterNeededMatches[BoosterType::Dynamite], 4);
  EXPECT_EQ(c.boosterNeededMatches[BoosterType::ColorBomb], 7);
  // The whole ingameBoosterCost map is absent from the text, so its defaults stay.
  EXPECT_EQ(c.ingameBoosterCost[BoosterType::Dynamite], 100);
  EXPECT_EQ(c.ingameBoosterAmount[BoosterType::ColorBomb], 1);
  EXPECT_EQ(c.GetScore(Block(BlockType::Block2)), 15);  // first entry in list order wins
  EXPECT_EQ(c.GetScore(Block(BlockType::Block3)), 10);
  EXPECT_EQ(c.GetScore(ColorBomb()), 70);
  // Has no override of its own, and the ColorBomb entry must not apply to another booster, so
  // defaultTileScore 10 is used.
  EXPECT_EQ(c.GetScore(Dynamite()), 10);
  EXPECT_EQ(c.GetBlockerScore(BlockerType::Ice), 25);
  // None goes through the same fallback and yields the default 10, not 0.
  EXPECT_EQ(c.GetBlockerScore(BlockerType::None), 10);
  EXPECT_EQ(Describe(c.tileScoreOverrides[2]), "Ice: 25");
  ASSERT_EQ(c.iapItems.size(), 1u);
  EXPECT_EQ(c.iapItems[0].coinIcon, CoinIcon::Large);
}

// Width and height must both equal an override's; there is no nearest match or scaling between
// sizes.
TEST(GameConfigurationFormat, ZoomAndScalingUseExactSizesOnly) {
  const GameConfiguration c = ParseGameConfiguration(
      R"({"defaultZoomLevel":1.0,"defaultCanvasScalingMatch":0.25,"resolutionOverrides":[
          {"name":"a","width":1080,"height":1920,"zoomLevel":1.5,"canvasScalingMatch":0.5},
          {"name":"b","width":1080,"height":1920,"zoomLevel":9,"canvasScalingMatch":9},
          {"name":"c","width":1080,"height":2160,"zoomLevel":1.2,"canvasScalingMatch":1}]})",
      "game_configuration");
  struct Case {
    int w, h;
    float zoom, match;
  };
  // 1080 x 1920 is listed twice, and the first entry's 1.5 must win over the later 9. At 1081 x
  // 1920, one pixel off, both values fall back to the defaults 1.0 and 0.25.
  for (const Case& k : {Case{1080, 1920, 1.5f, 0.5f}, Case{1080, 2160, 1.2f, 1.0f},
                        Case{1081, 1920, 1.0f, 0.25f}}) {
    EXPECT_FLOAT_EQ(c.GetZoomLevel(k.w, k.h), k.zoom) << k.w << "x" << k.h;
    EXPECT_FLOAT_EQ(c.GetCanvasScalingMatch(k.w, k.h), k.match) << k.w << "x" << k.h;
  }
}

TEST(LevelFormat, ShippedDataLoads) {
  const std::string dir = JOLLOP_RESOURCE_DIR;
  EXPECT_NO_THROW(LoadJsonFile<GameConfiguration>(ResourceFilePath(dir, "game_configuration")));
  int levels = 0;
  // Counts up from 1 and stops at the first missing number, so a gap in the numbering ends the
  // check there.
  for (int n = 1; std::filesystem::exists(ResourceFilePath(dir, "Levels/" + std::to_string(n))); ++n) {
    const Level level = LoadJsonFile<Level>(ResourceFilePath(dir, "Levels/" + std::to_string(n)));
    // The id inside a level file has to repeat the number in its name.
    EXPECT_EQ(level.id, n);
    ++levels;
  }
  // Without a minimum, a wrong resource directory or an early gap would let the loop pass having
  // checked little or nothing.
  EXPECT_GE(levels, 12);
}

// A file that cannot be opened arrives as the same exception type as a malformed one, with the
// path as its file(), so callers need a single handler.
TEST(LevelFormat, MissingFileIsAFormatError) {
  try {
    LoadJsonFile<Level>("/nonexistent/Levels/3.json");
    FAIL();
  } catch (const LevelFormatError& e) {
    EXPECT_EQ(e.file(), "/nonexistent/Levels/3.json");
  }
}

}  // namespace
}  // namespace jollop::board
