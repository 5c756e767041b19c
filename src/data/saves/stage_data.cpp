/*
 * Keeps one level's dollar record in step with its own JSON file. RestoreOrCreate sets the path
 * Save writes to, so it has to run first; the table row's value stands until the file overrides
 * it. A failed write throws until SaveRetry is deferring, then is queued there.
 */
#include "data/saves/stage_data.h"

#include <stdexcept>
#include <vector>

#include "data/saves/save_file.h"
#include "data/saves/save_retry.h"
#include "data/saves/saved_json.h"
#include "platform/platform.h"

namespace jollop::data {

StageData::StageData(const TableRow& row) : id(row.Text(0)), dollarReward(row.Float(1)), dollarFinish(row.Int(2)) {}

void StageData::RestoreOrCreate() {
  jsonFilePath = platform::Files().DataPath() + "/json/StageData_" + id;
  const SaveFileRead read = OpenSaveFile(jsonFilePath);
  RequireReadable(read, jsonFilePath);
  if (read.state == SaveFileRead::State::Missing) {
    Save();
    return;
  }
  std::vector<std::string> recovered, wrong;
  RecoverMember(read, "dollarFinish", dollarFinish, saved_json::ReadInt, recovered, wrong);
  // A whole file without the member is accepted here: RecoverMember has already read it as 0.
  if (read.state == SaveFileRead::State::Whole && wrong.empty()) return;
  // Moved aside first, because Save writes to the same path.
  KeepDamagedSave(jsonFilePath, read.object.whole() ? WrongMembersFault(wrong) : read.object.fault, recovered);
  Save();
}

std::string StageData::SaveText() const {
  nlohmann::ordered_json json;
  json["dollarFinish"] = dollarFinish;
  return json.dump();
}

// The key starts with a capital here, unlike the one in the save file.
nlohmann::ordered_json StageData::SnapshotObject() const {
  nlohmann::ordered_json json;
  json["DollarFinish"] = dollarFinish;
  return json;
}

void StageData::Save() {
  if (platform::Files().WriteAllText(jsonFilePath, SaveText())) return;
  // The queued retry calls SaveText when it runs, so it writes the latest value; it holds `this`,
  // so the record must outlive it.
  if (!SaveRetry::Deferring())
    throw SaveFileUnavailable("cannot write save file " + jsonFilePath, SaveFolderOf(jsonFilePath));
  // In play the value stays in memory and the record is written again later.
  SaveRetry::Failed(jsonFilePath, [this] { return platform::Files().WriteAllText(jsonFilePath, SaveText()); });
}

void StageData::SetDollarFinish(int value) {
  dollarFinish = value;
  if (autoSave) Save();
}

}  // namespace jollop::data
