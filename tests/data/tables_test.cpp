// Table pieces to records, and the faults of a damaged table resource.
#include <gtest/gtest.h>

#include "data/data_fixture.h"
#include "data/tables/table_managers.h"

namespace jollop::data {
namespace {

using jollop::testing::DataWorld;
using jollop::testing::SmallTables;

// Two real rows sit among an empty line, lines of only spaces or a tab, a carriage return and
// doubled line feeds. Just the two rows may become records, since a whitespace line taken as a row
// would have too few cells.
TEST(TableRows, BlankLinesAndTrailingLineFeedsGiveNoRecords) {
  RecordList<SignInData> list;
  RecordDictionary<std::string, SignInData> dict;
  SignInDataManager::GenerateData("\n  \r\n0\t1\t50\r\n\n\t \n1\t2\t100\n\n", list, dict);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->id, "1");
  EXPECT_EQ(list[1]->coin, 100);
  EXPECT_EQ(dict.at("0"), list[0]);  // the dictionary shares the list's records
}

TEST(TableRows, EmptyMiddleCellsKeepLaterColumnsInPlace) {
  // Each tab ends one cell, so the row has eleven: 1, two empty, Anna, one empty, then 3, 500,
  // 12.5, 0, 4 and 1. If runs of tabs were merged, Anna would land in userId and each later value
  // would shift. Trimming touches only the outer ends of the row.
  TableRow row(TrimWhiteSpace("  1\t\t\tAnna\t\t3\t500\t12.5\t0\t4\t1  \r"), Profile::kColumns);
  Profile p(row);
  EXPECT_EQ(p.id, 1);
  EXPECT_EQ(p.userId, "");
  EXPECT_EQ(p.facebookId, "");
  EXPECT_EQ(p.facebookName, "Anna");
  EXPECT_EQ(p.version, 3);
  EXPECT_EQ(p.coin, 500);
  EXPECT_FLOAT_EQ(p.dollar, 12.5f);
  EXPECT_EQ(p.allowRate, 1);
  // Trimming takes an empty last cell away, so a row ending in one is short.
  EXPECT_THROW(TableRow(TrimWhiteSpace("1\t2\t"), 3), RowError);
  // Cells beyond the listed columns are ignored.
  EXPECT_EQ(SignInData(TableRow("3\t4\t5\textra", 3)).coin, 5);
}

TEST(TableRows, NumberCells) {
  // The second argument is the least number of cells the row needs, not its exact length, so
  // twelve cells pass with 1.
  TableRow row("7\t-12\t+3\t 4 \t0.5\t-1.25\t3\t1e5\t12x\t2147483648\t\tnan", 1);
  EXPECT_EQ(row.Int(0), 7);
  EXPECT_EQ(row.Int(1), -12);
  EXPECT_EQ(row.Int(2), 3);
  EXPECT_EQ(row.Int(3), 4);
  EXPECT_FLOAT_EQ(row.Float(4), 0.5f);
  EXPECT_FLOAT_EQ(row.Float(5), -1.25f);
  EXPECT_FLOAT_EQ(row.Float(6), 3.0f);
  // Cell 7 is 1e5, cell 8 has a trailing letter, cell 9 is one above the largest 32-bit int, and
  // cell 10 is empty.
  for (std::size_t bad : {7u, 8u, 9u, 10u}) EXPECT_THROW(row.Int(bad), RowError) << bad;
  // Cell 9 is left out because 2147483648 is too large only for an int. Exponent form and nan are
  // refused even as floats.
  for (std::size_t bad : {7u, 8u, 10u, 11u}) EXPECT_THROW(row.Float(bad), RowError) << bad;
}

TEST(TableRows, AmazonCardPricesAreAJsonListOrNull) {
  GlobalConstData list(TableRow("1\t100\t[10000,50000,100000]\t10\t100\t100\t20\t100", 8));
  ASSERT_TRUE(list.amazonCardCoin.has_value());
  EXPECT_EQ(*list.amazonCardCoin, (std::vector<int>{10000, 50000, 100000}));
  EXPECT_EQ(list.scoreForOneCoin, 20);
  GlobalConstData none(TableRow("1\t100\tnull\t10\t100\t100\t20\t100", 8));
  EXPECT_FALSE(none.amazonCardCoin.has_value());
  // Commas do not split cells, so this row still has its eight. The error therefore comes from the
  // unclosed list and not from a short row.
  EXPECT_THROW(GlobalConstData(TableRow("1\t100\t[1,\t10\t100\t100\t20\t100", 8)), RowError);
  // Numbers an int cannot hold, fractions and other values are bad rows, not conversions.
  for (const char* cell : {"[1e24]", "[1.5]", "[2147483648]", "[\"7\"]", "[null]", "{\"data\":[1]}", "[[1]]"})
    EXPECT_THROW(GlobalConstData(TableRow(std::string("1\t100\t") + cell + "\t10\t100\t100\t20\t100", 8)), RowError)
        << cell;
}

TEST(TablePack, SplitKeepsEveryPieceAndJoinRefusesTheSeparator) {
  // The separator is tab, backquote, tab. Two of them in a row enclose an empty piece, which must
  // stay, because tables are told apart by their position.
  EXPECT_EQ(TablePack::Split("a\t`\tb\t`\t\t`\tc"), (std::vector<std::string>{"a", "b", "", "c"}));
  auto tables = SmallTables();
  EXPECT_EQ(TablePack::Split(TablePack::Join(tables)), tables);
  // A table containing the separator would come back from Split as two pieces and push the later
  // tables out of place, so Join throws.
  tables[2] = "x\t`\ty\n";
  EXPECT_THROW(TablePack::Join(tables), std::invalid_argument);
}

// Each damaged resource stops Init with one error line that names the fault's place.
class DamagedResource : public DataWorld {};

TEST_F(DamagedResource, StopsStartUpWithOneLineNamingTableAndLine) {
  struct Case {
    const char* name;
    int piece;             // -1: the tables are left whole
    std::string table;     // replacement table text
    std::string expected;  // part of the log line
  };
  const Case cases[] = {
      {"short row", 5, "1\t10\t0\n2\t10\n", "StageData line 2: has 2 cells, needs 3"},
      {"bad number", 0, "1\tdaily_reward\tday\t1\n", "ClaimTimerData line 1: cell 2 \"day\" is not a 32-bit whole number"},
      {"bad float", 3, "1\t\t\t\t\t0\t0\t1,5\t0\t0\t0\n", "Profile line 1: cell 7 \"1,5\" is not a number"},
      {"repeated id", 4, "0\t1\t50\n\n1\t2\t100\n0\t3\t150\n", "SignInData line 4: repeated id \"0\""},
      {"bad list", 1, "1\t100\t[1,2\t10\t100\t100\t20\t100\n", "GlobalConstData line 1: cell 2"},
      {"bad profile id", 3, "one\t\t\t\t\t0\t0\t0\t0\t0\t0\n", "Profile line 1: cell 0"},
      {"invalid UTF-8", 3, "1\t\tfb-1\tAnn\xe9\t\t3\t500\t12.5\t0\t4\t1\n", "resource GameData/TableData/gamedata does not decipher: deciphered text is not UTF-8"},
      {"no profile", 3, "\n", "Profile has no rows"},
      {"no constants", 1, "", "GlobalConstData has no rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tables = SmallTables();
    tables[static_cast<std::size_t>(c.piece)] = c.table;
    UseTables(tables);
    // Cleared after the resource is set, so that the count below covers only what this case's Init
    // logs.
    log.lines.clear();
    GameData::ResetInstance();
    EXPECT_THROW(GameData::Instance().Init(), TableError);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("error: table data fault: " + c.expected), std::string::npos) << log.lines[0];
    // This holds even when the fault is in another table, such as the short StageData row: the
    // sound Profile rows must not be left behind by a failed Init.
    EXPECT_TRUE(GameData::Instance().profileList.empty());
    // No save file is written from a damaged resource.
    EXPECT_FALSE(files->FileExists(SaveFile("Profile_1")));
    EXPECT_FALSE(files->FileExists(SaveFile("StageData_1")));
  }
}

TEST_F(DamagedResource, UndecipherableOrIncompleteResources) {
  const std::string good = Utility::RijndaelEncrypt(TablePack::Join(SmallTables()), jollop::testing::kTestKey);
  // The second key has 32 characters, so it gets past the length check and fails only in
  // deciphering. Cutting eight characters leaves well-formed Base64 but removes four to six bytes,
  // so the rest is not whole 16-byte blocks. The last resource deciphers well and fails on its
  // number of tables.
  const std::pair<std::string, std::string> cases[] = {
      {"%%% not base64 %%%", "does not decipher: invalid Base64"},
      {Utility::RijndaelEncrypt(TablePack::Join(SmallTables()), "another key, thirty-two chars ok"), "does not decipher"},
      {good.substr(0, good.size() - 8), "does not decipher"},
      {Utility::RijndaelEncrypt("a\t`\tb\t`\tc", jollop::testing::kTestKey), "holds 3 tables, needs 6"},
  };
  for (const auto& [resource, expected] : cases) {
    UseResource(resource);
    log.lines.clear();
    GameData::ResetInstance();
    EXPECT_THROW(GameData::Instance().Init(), TableError);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(expected), std::string::npos) << log.lines[0];
  }
  // The loader now finds no resource. The instance is not reset here, so this also shows that Init
  // after a failed Init tries again and reports the new fault.
  data::TextResources::SetLoader([](std::string_view) { return std::optional<std::string>(); });
  log.lines.clear();
  EXPECT_THROW(GameData::Instance().Init(), TableError);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("GameData/TableData/gamedata is missing"), std::string::npos);
}

}  // namespace
}  // namespace jollop::data
