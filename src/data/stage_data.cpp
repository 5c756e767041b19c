/*
 * Loads and stores one level's dollar record as a JSON file named after its id. RestoreOrCreate
 * sets the path, then Read tries the file; when that gives false, the table row's value stays and
 * Save writes it out. A failed write throws to the caller.
 */
#include "data/stage_data.h"

#include <stdexcept>

#include "data/saved_json.h"
#include "platform/platform.h"

namespace jollop::data {

StageData::StageData(const TableRow& row) : id(row.Text(0)), dollarReward(row.Float(1)), dollarFinish(row.Int(2)) {}

void StageData::RestoreOrCreate() {
  jsonFilePath = platform::Files().DataPath() + "/json/StageData_" + id;
  if (!Read()) Save();
}

std::string StageData::SaveText() const {
  nlohmann::ordered_json json;
  json["dollarFinish"] = dollarFinish;
  return json.dump();
}

nlohmann::ordered_json StageData::SnapshotObject() const {
  nlohmann::ordered_json json;
  json["DollarFinish"] = dollarFinish;
  return json;
}

void StageData::Save() {
  if (!platform::Files().WriteAllText(jsonFilePath, SaveText()))
    throw std::runtime_error("cannot write save file " + jsonFilePath);
}

bool StageData::Read() {
  auto text = platform::Files().ReadAllText(jsonFilePath);
  if (!text) return false;
  // With false as the last argument, bad text gives a discarded value instead of an exception.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  // Read into a local, so a failed read leaves dollarFinish as it was.
  int value = 0;
  if (!saved_json::ReadInt(json, "dollarFinish", value)) return false;
  dollarFinish = value;
  return true;
}

void StageData::SetDollarFinish(int value) {
  dollarFinish = value;
  if (autoSave) Save();
}

}  // namespace jollop::data
