#pragma once
// One level's dollar reward record. dollarFinish is saved in DataPath() +
// "/json/StageData_" + id and rewritten on every write through DollarFinish.
#include <string>

#include <nlohmann/json.hpp>

#include "data/tables/table_row.h"

namespace jollop::data {

class StageData {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "StageData";
  static constexpr std::size_t kColumns = 3;

  explicit StageData(const TableRow& row);

  // Reads the save file over the row's value, as Profile::RestoreOrCreate does.
  void RestoreOrCreate();
  // Throws std::runtime_error when the file cannot be written.
  void Save();
  std::string SaveText() const;
  nlohmann::ordered_json SnapshotObject() const;

  int DollarFinish() const { return dollarFinish; }
  // The id under which the wallet records the payment of this level's dollar reward.
  std::string DollarOfferId() const { return "dollar-" + id; }
  void SetDollarFinish(int value);

  std::string id;           // the level number in decimal
  float dollarReward = 0;
  int dollarFinish = 0;     // 1 once the level's dollar reward was taken
  std::string jsonFilePath;
};

}  // namespace jollop::data
