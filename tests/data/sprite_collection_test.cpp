/*
 * Checks how SpriteCollectionConfig turns an authored list of named collections into lookups by
 * name. TwoCollections supplies the lists, Init indexes them and refuses duplicate names, and the
 * getters then answer with a pointer, or with null and a logged error. CapturedLog lets the tests
 * count those errors. The later tests cover copies, moves and the JSON form, where the lists are
 * read from the asset and Init must still be called.
 */
#include "data/localisation/sprite_collection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/lt_test_support.h"

namespace jollop::data {
namespace {

using testing::CapturedLog;

// Returned before Init, so that a test can spoil the lists first or try lookups without an index.
SpriteCollectionConfig TwoCollections() {
  SpriteCollectionConfig config;
  config.uiSpriteCollectionList = {
      {"hearts", {{"on", "UI/heart_on"}, {"off", "UI/heart_off"}}, {}},
      {"stars", {{"yellow", "UI/star_yellow"}, {"gray", "UI/star_gray"}, {"white", "UI/star_white"}}, {}},
  };
  return config;
}

TEST(SpriteCollectionConfigTest, IndexesCollectionsAndImagesByName) {
  CapturedLog log;
  SpriteCollectionConfig config = TwoCollections();
  ASSERT_TRUE(config.Init());

  const auto* stars = config.GetSpriteDictionary("stars");
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(stars->size(), 3u);
  EXPECT_EQ(stars->at("gray").path, "UI/star_gray");

  const auto* hearts = config.GetSpriteList("hearts");
  ASSERT_NE(hearts, nullptr);
  ASSERT_EQ(hearts->size(), 2u);
  EXPECT_EQ((*hearts)[0], (SpriteRef{"on", "UI/heart_on"}));  // authored order kept
  EXPECT_EQ(log.CountErrors(), 0);
}

TEST(SpriteCollectionConfigTest, UnknownListNameLogsAndAnswersAbsent) {
  CapturedLog log;
  SpriteCollectionConfig config = TwoCollections();
  ASSERT_TRUE(config.Init());
  EXPECT_EQ(config.GetSpriteDictionary("coins"), nullptr);
  // Differs from "stars" in its capital alone: names are matched with their case.
  EXPECT_EQ(config.GetSpriteList("Stars"), nullptr);
  // Both getters report a miss with the same text followed by the name asked for, so one error is
  // expected for each.
  EXPECT_EQ(log.Count(platform::LogLevel::Error, "不包含指定名字的ui sprite 字典：coins"), 1);
  EXPECT_EQ(log.Count(platform::LogLevel::Error, "不包含指定名字的ui sprite 字典：Stars"), 1);
}

TEST(SpriteCollectionConfigTest, LookupsBeforeInitFindNothing) {
  CapturedLog log;
  SpriteCollectionConfig config = TwoCollections();
  // "stars" is in the list already, but the getters go by the index that Init builds.
  EXPECT_EQ(config.GetSpriteList("stars"), nullptr);
  EXPECT_EQ(log.CountErrors(), 1);
}

TEST(SpriteCollectionConfigTest, DuplicateNamesAreAnAuthoringFault) {
  {
    CapturedLog log;
    SpriteCollectionConfig config = TwoCollections();
    // "gray" is already in this collection under another path; the clash is in the name.
    config.uiSpriteCollectionList[1].spriteList.push_back({"gray", "UI/other"});
    EXPECT_FALSE(config.Init());
    EXPECT_EQ(log.CountErrors(), 1);
  }
  {
    CapturedLog log;
    SpriteCollectionConfig config = TwoCollections();
    config.uiSpriteCollectionList.push_back({"hearts", {}, {}});
    EXPECT_FALSE(config.Init());
    // "hearts" and "stars" come before the duplicate, yet neither stays indexed after a refusal.
    EXPECT_TRUE(config.uiSpriteCollectionDictionary.empty());
    EXPECT_EQ(log.CountErrors(), 1);
  }
  {
    // The same image name in two different collections is fine.
    SpriteCollectionConfig config = TwoCollections();
    config.uiSpriteCollectionList[0].spriteList.push_back({"gray", "UI/heart_gray"});
    EXPECT_TRUE(config.Init());
  }
}

TEST(SpriteCollectionConfigTest, CopiesAndMovesStayConsistent) {
  SpriteCollectionConfig original = TwoCollections();
  ASSERT_TRUE(original.Init());
  SpriteCollectionConfig copy = original;
  // If the copy's index led back into the original, emptying the original would break the lookups
  // below. The copy also needs no Init of its own.
  original.uiSpriteCollectionList.clear();
  original.uiSpriteCollectionDictionary.clear();
  ASSERT_NE(copy.GetSpriteList("stars"), nullptr);
  EXPECT_EQ(copy.GetSpriteList("stars")->size(), 3u);
  SpriteCollectionConfig moved = std::move(copy);
  ASSERT_NE(moved.GetSpriteDictionary("hearts"), nullptr);
  EXPECT_EQ(moved.GetSpriteDictionary("hearts")->at("off").path, "UI/heart_off");
}

TEST(SpriteCollectionConfigTest, ReadsTheSettingsAssetForm) {
  const auto json = nlohmann::json::parse(R"({
    "uiSpriteCollectionList": [
      {"listName": "lives", "spriteList": [{"name": "enabled", "path": "UI/life"},
                                           {"name": "disabled", "path": "UI/life_gray"}]},
      {"listName": "empty"}
    ]})");
  SpriteCollectionConfig config = json.get<SpriteCollectionConfig>();
  ASSERT_TRUE(config.Init());
  EXPECT_EQ(config.GetSpriteDictionary("lives")->at("disabled").path, "UI/life_gray");
  // A missing spriteList reads as an empty list, and the collection can still be found.
  EXPECT_TRUE(config.GetSpriteList("empty")->empty());
  // Written back, the entry has just its authored fields; the index that Init built stays out of
  // the JSON.
  EXPECT_EQ(nlohmann::json(config)["uiSpriteCollectionList"][0], json["uiSpriteCollectionList"][0]);

  // Unlike spriteList, listName is required, and reading fails before Init is reached.
  EXPECT_THROW(nlohmann::json::parse(R"({"uiSpriteCollectionList":[{"spriteList":[]}]})")
                   .get<SpriteCollectionConfig>(),
               nlohmann::json::exception)
      << "a collection without a name is a damaged asset";
}

}  // namespace
}  // namespace jollop::data
