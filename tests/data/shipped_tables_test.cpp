// The plain table sources, the committed table resource and the packing tool agree, and
// the game starts on the shipped data.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data_fixture.h"

// RunTool hands this to posix_spawn so that the tool runs with the same environment as the test;
// POSIX leaves the declaration to the program.
extern char** environ;

namespace jollop::data {
namespace {

const std::filesystem::path kSources = std::filesystem::path(JOLLOP_RESOURCE_DIR) / "../resources-src/tables";
const std::filesystem::path kResource = std::filesystem::path(JOLLOP_RESOURCE_DIR) / "GameData/TableData/gamedata.txt";

// Binary mode keeps line ends as they are, so comparisons of two results are byte for byte. A file
// that cannot be opened records a failure without stopping the test and reads as an empty string.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Contents come in the order of kTableNames. The vector holds no names, so a table's position is
// what ties it to its name in Validate, Pack and Unpack.
std::vector<std::string> SourceTables() {
  std::vector<std::string> tables;
  for (const char* name : TablePack::kTableNames) tables.push_back(Read(kSources / (std::string(name) + ".tsv")));
  return tables;
}

// The resource root is set before the key is asked for, and it stays set after the call.
std::string ShippedKey() {
  TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
  return Utility::LoadDataKey();
}

// Runs args[0] as a path, with no PATH search, and waits for it to end. Returns the exit code, or
// -1 when the program cannot be started or is ended by a signal, so a crash is not mistaken for a
// refusal with code 1. args must not be empty.
int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which outlive the child's start; posix_spawn takes
  // them as non-const.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShippedTables, TheCommittedResourceIsThePackedSources) {
  const std::vector<std::string> tables = SourceTables();
  EXPECT_NO_THROW(TablePack::Validate(tables));
  // Comparing whole files works because Pack must give the same bytes for the same tables and key.
  EXPECT_EQ(TablePack::Pack(tables, ShippedKey()), Read(kResource))
      << "the table resource is stale: run `cmake --build --preset dev --target pack-tables`";
  EXPECT_EQ(TablePack::Unpack(Read(kResource), ShippedKey()), tables);
}

TEST(ShippedTables, ToolUnpackGivesBackTheSourcesByteForByte) {
  const std::string tool = std::string(JOLLOP_BINARY_DIR) + "/tools/tables/jollop-tables";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "jollop-tables not built";
  jollop::testing::TempDir out;
  // Fatal on failure, since the steps below read and change the unpacked folder.
  ASSERT_EQ(RunTool({tool, "unpack", kResource.string(), out / "tables", "--resources", JOLLOP_RESOURCE_DIR}), 0);
  for (const char* name : TablePack::kTableNames) {
    const std::string file = std::string(name) + ".tsv";
    EXPECT_EQ(Read(out / ("tables/" + file)), Read(kSources / file)) << file;
  }
  // And packing them again reproduces the resource; encrypt/decrypt are inverses.
  ASSERT_EQ(RunTool({tool, "pack", out / "tables", out / "packed.txt", "--resources", JOLLOP_RESOURCE_DIR}), 0);
  EXPECT_EQ(Read(out / "packed.txt"), Read(kResource));
  ASSERT_EQ(RunTool({tool, "decrypt", kResource.string(), out / "plain.txt", "--resources", JOLLOP_RESOURCE_DIR}), 0);
  ASSERT_EQ(RunTool({tool, "encrypt", out / "plain.txt", out / "again.txt", "--resources", JOLLOP_RESOURCE_DIR}), 0);
  EXPECT_EQ(Read(out / "again.txt"), Read(kResource));
  // A damaged table is refused before anything is written.
  std::ofstream(out / "tables/stage_data.tsv", std::ios::app) << "201\tten\t0\n";
  EXPECT_EQ(RunTool({tool, "pack", out / "tables", out / "bad.txt", "--resources", JOLLOP_RESOURCE_DIR}), 1);
  EXPECT_FALSE(std::filesystem::exists(out / "bad.txt"));
  // What the game refuses, the packer refuses: a directory for a table, no profile row.
  std::filesystem::remove(out / "tables/stage_data.tsv");
  std::filesystem::create_directory(out / "tables/stage_data.tsv");
  EXPECT_EQ(RunTool({tool, "pack", out / "tables", out / "bad.txt", "--resources", JOLLOP_RESOURCE_DIR}), 1);
  std::filesystem::remove(out / "tables/stage_data.tsv");
  // The good stage table is put back, so that the profile alone is at fault in the next two runs.
  std::filesystem::copy_file(kSources / "stage_data.tsv", out / "tables/stage_data.tsv");
  // The first text is a blank line with no row. In the second the name ends in byte 0xE9, which
  // UTF-8 does not allow before a tab.
  for (const char* profile : {"\n", "1\t\tfb-1\tAnn\xe9\t\t3\t500\t12.5\t0\t4\t1\n"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool starts.
    std::ofstream(out / "tables/profile.tsv", std::ios::trunc) << profile;
    EXPECT_EQ(RunTool({tool, "pack", out / "tables", out / "bad.txt", "--resources", JOLLOP_RESOURCE_DIR}), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(out / "bad.txt"));
}

class ShippedGame : public jollop::testing::DataWorld {};

TEST_F(ShippedGame, StartsWithTheShippedTables) {
  UseShippedResources();
  GameData& data = Start();
  ASSERT_EQ(data.claimTimerDataList.size(), 1u);
  const ClaimTimerData& daily = *data.claimTimerDataDictionary.at("1");
  EXPECT_EQ(daily.timerName, "daily_reward");
  EXPECT_EQ(daily.period, 86400);
  EXPECT_EQ(daily.startAvailable, 1);

  const GlobalConstData& g = data.GlobalConsts();
  EXPECT_EQ(g.amazonCardCoin, (std::vector<int>{10000, 50000, 100000}));
  EXPECT_EQ(g.cashOutCount, 100);
  // Levels score about 1000 to 10000 points; the coin reward is capped at 500.
  EXPECT_GE(1000 / g.scoreForOneCoin, 10);
  // With the check above this keeps scoreForOneCoin between 20 and 100: 1000 / 100 gives 10 coins
  // and 10000 / 20 gives 500.
  EXPECT_LE(10000 / g.scoreForOneCoin, 500);
  EXPECT_GT(g.skipLevelScore, 0);

  EXPECT_EQ(data.profileList.size(), 1u);
  ASSERT_EQ(data.signInDataList.size(), 7u);
  // Ids count from 0 but days from 1: key "0" holds day 1 and key "6" holds day 7.
  for (int day = 0; day < 7; ++day) EXPECT_EQ(data.signInDataDictionary.at(std::to_string(day))->day, day + 1);
  ASSERT_EQ(data.stageDataList.size(), 200u);
  for (int level = 1; level <= 200; ++level) {
    const StageData& s = *data.stageDataDictionary.at(std::to_string(level));
    EXPECT_EQ(s.dollarFinish, 0);
    // The list keeps level order, so level 200 sits at index 199.
    EXPECT_EQ(data.stageDataList[static_cast<std::size_t>(level - 1)]->id, std::to_string(level));
  }
  EXPECT_TRUE(files->FileExists(SaveFile("StageData_200")));
  EXPECT_EQ(data.MainProfile().Version(), 1);
}

}  // namespace
}  // namespace jollop::data
