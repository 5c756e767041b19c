#pragma once
// The process-wide container of the six tables: for each, the records in row order and a
// dictionary from id to the same records. The profile (profileList[0]) and the stage
// records are also the player's saved state, restored from and written to their save
// files under the private data directory.
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/table_managers.h"

namespace jollop::data {

class GameData {
 public:
  static constexpr const char* kResourcePath = "GameData/TableData/gamedata";

  // The current container; an empty one is created on first use.
  static GameData& Instance();
  // Drops the container created by Instance() and forgets the current one.
  static void ResetInstance();

  GameData() = default;
  ~GameData();
  GameData(const GameData&) = delete;
  GameData& operator=(const GameData&) = delete;

  // Makes this the current container, creates DataPath()/json when missing, loads and
  // deciphers the table resource under Utility::DataKey(), fills the twelve members and
  // restores or creates the save files. A missing or damaged resource logs one error line
  // naming the table and line at fault and throws TableError; nothing is filled then and
  // no save file is touched.
  void Init();

  // Parses the six plain tables, in resource order, into this container's lists and
  // dictionaries (no save file is touched). Throws TableError naming the table and row at
  // fault, or when fewer than six tables are given.
  void ParseTables(const std::vector<std::string>& tables);

  // The snapshot ['<profiles>','<stages>'] of the saved state.
  std::string ReadStorageJson() const;
  // Applies a snapshot by position. Never throws; each half stops at its first fault.
  void WriteStorageJson(std::string_view snapshot);

  // profileList[0] and globalConstDataList[0]; std::logic_error before a successful Init.
  Profile& MainProfile() const;
  const GlobalConstData& GlobalConsts() const;

  RecordList<ClaimTimerData> claimTimerDataList;
  RecordList<GlobalConstData> globalConstDataList;
  RecordList<IapProduct> iapProductList;
  RecordList<Profile> profileList;
  RecordList<SignInData> signInDataList;
  RecordList<StageData> stageDataList;
  RecordDictionary<std::string, ClaimTimerData> claimTimerDataDictionary;
  RecordDictionary<std::string, GlobalConstData> globalConstDataDictionary;
  RecordDictionary<std::string, IapProduct> iapProductDictionary;
  RecordDictionary<int, Profile> profileDictionary;
  RecordDictionary<std::string, SignInData> signInDataDictionary;
  RecordDictionary<std::string, StageData> stageDataDictionary;

 private:
  void Load();
};

// The strings of a JSON array whose strings may be single- or double-quoted, as in the
// storage snapshot; nothing when the text is not such an array.
std::optional<std::vector<std::string>> ParseQuotedStringArray(std::string_view text);
// A single-quoted string literal of the text (backslash and quote escaped).
std::string SingleQuoted(std::string_view text);

}  // namespace jollop::data
