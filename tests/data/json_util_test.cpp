/*
 * Checks the data layer's helpers for JSON text, dictionaries and JSON resource files. The JSON
 * and dictionary tests need no set-up, while the file tests run on DataWorld with the resource
 * root moved to a temporary folder holding one good and one broken level. That root is shared by
 * the whole program, so it is put back after each test.
 */
#include "data/saves/json_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/data_fixture.h"
#include "data/saves/dictionary_extension.h"
#include "data/saves/file_utils.h"

namespace jollop::data {
namespace {

TEST(JsonUtil, ListsTravelAsBareArraysThroughTheDataWrapper) {
  EXPECT_EQ(JsonUtil::FromJson<std::vector<int>>("[10000,50000,100000]"), (std::vector<int>{10000, 50000, 100000}));
  EXPECT_EQ(JsonUtil::ToJson(std::vector<int>{1, 2, 3}), "[1,2,3]");
  EXPECT_EQ(JsonUtil::ToJson(std::vector<int>{}), "[]");
  EXPECT_EQ(JsonUtil::ToJson(std::vector<std::string>{"a\"b"}), R"(["a\"b"])");
  // An absent list and an empty one stay apart: the first is written as null, the second as [].
  EXPECT_EQ(JsonUtil::ToJson(std::optional<std::vector<int>>()), "null");
  EXPECT_FALSE(JsonUtil::FromJson<std::optional<std::vector<int>>>(" null ").has_value());
  EXPECT_EQ(JsonUtil::FromJson<std::optional<std::vector<int>>>("[4]"), (std::vector<int>{4}));
  EXPECT_EQ(JsonUtil::ToJson(5), "5");
  EXPECT_EQ(JsonUtil::FromJson<std::string>("\"x\""), "x");
  // A list text that would break out of the wrapper is an error, not a different value.
  EXPECT_ANY_THROW(JsonUtil::FromJson<std::vector<int>>("[1]}, \"x\": {"));
  EXPECT_ANY_THROW(JsonUtil::FromJson<std::vector<int>>("[\"a\"]"));
}

TEST(DictionaryExtension, AddOrReplaceSetsAndChains) {
  std::map<std::string, int> dict;
  // The inner call returns dict itself, so the outer one adds "b" to the same map and not to a
  // copy. The later call finds "a" already there and replaces 1 with 3, leaving two entries.
  DictionaryExtension::AddOrReplace(DictionaryExtension::AddOrReplace(dict, "a", 1), "b", 2);
  auto& same = DictionaryExtension::AddOrReplace(dict, "a", 3);
  EXPECT_EQ(&same, &dict);
  EXPECT_EQ(dict, (std::map<std::string, int>{{"a", 3}, {"b", 2}}));
}

class FileUtilsTest : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    // DataWorld's SetUp installs a loader that answers only for the table resource, so it is
    // removed after that call to let Levels/1 come from the folder.
    TextResources::SetLoader({});
    TextResources::SetRoot(dir.path());
    std::filesystem::create_directories(dir / "Levels");
    std::ofstream(dir / "Levels/1.json") << R"({"moves":20,"goals":[1,2]})";
    // The text is cut off on purpose: this file exists but does not parse, a different error from
    // a missing file.
    std::ofstream(dir / "Levels/2.json") << R"({"moves":)";
  }
  void TearDown() override {
    TextResources::SetRoot(JOLLOP_RESOURCE_DIR);  // the shipped data again
    DataWorld::TearDown();
  }
};

struct LevelStub {
  int moves = 0;
};

TEST_F(FileUtilsTest, LoadsJsonResourcesAndRefusesFaultsAndWarnings) {
  EXPECT_TRUE(FileUtils::FileExists("Levels/1"));
  EXPECT_FALSE(FileUtils::FileExists("Levels/3"));
  // Only files under the resource folder: an absolute path or ".." reaches nothing outside.
  const std::string folder = std::filesystem::path(dir.path()).filename().string();
  // The paths with ".." lead back to the real Levels/1 through the folder's own name, so a false
  // answer comes from the path rule and not from a missing file.
  for (const std::string& outside : {dir / "Levels/1.json", dir / "Levels/1", "../" + folder + "/Levels/1",
                                     "Levels/../../" + folder + "/Levels/1"})
    EXPECT_FALSE(FileUtils::FileExists(outside)) << outside;
  // This reader reports members it does not know, and LoadJsonFile turns a warning into an error:
  // "goals" in Levels/1 is enough to refuse the file. The strict reader below adds no warnings, so
  // the same file loads with 20 moves.
  auto read = [](const nlohmann::json& j, std::vector<std::string>& warnings) {
    LevelStub level;
    level.moves = j.at("moves").get<int>();
    for (const auto& [key, value] : j.items())
      if (key != "moves") warnings.push_back("unknown member " + key);
    return level;
  };
  auto strict = [](const nlohmann::json& j, std::vector<std::string>&) { return LevelStub{j.at("moves").get<int>()}; };
  EXPECT_EQ(FileUtils::LoadJsonFile<LevelStub>(strict, "Levels/1").moves, 20);
  // Returns the error text, or "no error" if the load succeeds, so a missing exception fails the
  // search for the expected words.
  auto message = [&](auto&& serializer, const char* path) {
    try {
      FileUtils::LoadJsonFile<LevelStub>(serializer, path);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message(read, "Levels/1").find("unknown member goals"), std::string::npos);
  EXPECT_NE(message(strict, "Levels/2").find("not valid JSON: Levels/2"), std::string::npos);
  EXPECT_NE(message(strict, "Levels/3").find("not found: Levels/3"), std::string::npos);
}

}  // namespace
}  // namespace jollop::data
