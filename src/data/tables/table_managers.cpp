/*
 * Cuts table text into numbered rows, fills the record lists, and moves saved state of profiles
 * and stages to and from JSON. The GenerateData methods share one parse routine; those for
 * profiles and stages also restore the saves. An import checks the structure and member types of
 * the whole text before it changes a record, then applies the values by position through the
 * setters. Import faults are logged and returned as false.
 */
#include "data/tables/table_managers.h"

#include <nlohmann/json.hpp>

#include "data/tables/game_data.h"
#include "data/saves/saved_json.h"
#include "platform/log.h"

namespace jollop::data {
namespace table_detail {

std::vector<PieceRow> RowsOf(std::string_view piece) {
  std::vector<PieceRow> rows;
  std::size_t line = 0, start = 0;
  // The test is <= so that start may equal the size: after a final line break one more, empty line
  // is looked at and dropped. The last line sets start to size + 1, which ends the loop.
  while (start <= piece.size()) {
    ++line;
    std::size_t end = piece.find('\n', start);
    if (end == std::string_view::npos) end = piece.size();
    std::string_view text = TrimWhiteSpace(piece.substr(start, end - start));
    if (!text.empty()) rows.push_back({line, text});
    start = end + 1;
  }
  return rows;
}

// Does not return. The line is the number RowsOf gave the row, counted from 1 within its own table
// and not within the whole resource.
void Fail(const char* table, std::size_t line, const std::string& what) {
  throw TableError(std::string("table data fault: ") + table + " line " + std::to_string(line) + ": " + what);
}

}  // namespace table_detail

void ClaimTimerDataManager::GenerateData(std::string_view text, RecordList<ClaimTimerData>& list,
                                         RecordDictionary<std::string, ClaimTimerData>& dict) {
  table_detail::Parse(text, list, dict);
}

void GlobalConstDataManager::GenerateData(std::string_view text, RecordList<GlobalConstData>& list,
                                          RecordDictionary<std::string, GlobalConstData>& dict) {
  table_detail::Parse(text, list, dict);
}

void IapProductManager::GenerateData(std::string_view text, RecordList<IapProduct>& list,
                                     RecordDictionary<std::string, IapProduct>& dict) {
  table_detail::Parse(text, list, dict);
}

void SignInDataManager::GenerateData(std::string_view text, RecordList<SignInData>& list,
                                     RecordDictionary<std::string, SignInData>& dict) {
  table_detail::Parse(text, list, dict);
}

void ProfileManager::GenerateData(std::string_view text, RecordList<Profile>& list,
                                  RecordDictionary<int, Profile>& dict) {
  table_detail::Parse(text, list, dict);
  // This goes on to the save files as soon as this one table is parsed. GameData::Load calls the
  // parse routine directly instead, so that all six tables are known to be good before a save is
  // touched.
  for (auto& profile : list) profile->RestoreOrCreate();
}

void StageDataManager::GenerateData(std::string_view text, RecordList<StageData>& list,
                                    RecordDictionary<std::string, StageData>& dict) {
  table_detail::Parse(text, list, dict);
  for (auto& stage : list) stage->RestoreOrCreate();
}

namespace {

// ordered_json keeps members in the order SnapshotObject added them, where plain json would sort
// them by name.
template <typename T>
std::string SerializeList(const RecordList<T>& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& record : list) array.push_back(record->SnapshotObject());
  return array.dump();
}

// The objects of an imported half, or nothing when the text is not an array of objects
// with members of the right types.
std::optional<nlohmann::json> ParseHalf(std::string_view json) {
  // With the last argument false, malformed text comes back as a discarded value instead of an
  // exception, so it is handled like any other wrong shape.
  auto array = nlohmann::json::parse(json, nullptr, false);
  if (array.is_discarded() || !array.is_array()) return std::nullopt;
  for (const auto& item : array)
    if (!item.is_object()) return std::nullopt;
  return array;
}

}  // namespace

std::string ProfileManager::SerializeObject() { return SerializeObject(GameData::Instance().profileList); }
std::string ProfileManager::SerializeObject(const RecordList<Profile>& list) { return SerializeList(list); }
// When no container exists yet, Instance() supplies an empty one, and an import that holds a
// profile then returns false.
bool ProfileManager::DeserializeObject(std::string_view json) {
  return DeserializeObject(json, GameData::Instance().profileList);
}

// Works in two passes: first each object is read into a plain Imported, then the values go to the
// local records. A wrong type anywhere therefore changes nothing, while a fault in the second pass
// leaves the records before it updated.
bool ProfileManager::DeserializeObject(std::string_view json, const RecordList<Profile>& list) {
  struct Imported {
    std::string userId, facebookId, facebookName, avatar;
    int version = 0, coin = 0, adsCount = 0, bootTimes = 0, allowRate = 0;
    float dollar = 0;
  };
  auto array = ParseHalf(json);
  if (!array) {
    platform::LogWarning("profile import stopped: not an array of profile objects");
    return false;
  }
  std::vector<Imported> imported;
  for (const auto& item : *array) {
    using namespace saved_json;
    Imported p;
    if (!(ReadText(item, "UserId", p.userId) && ReadText(item, "FacebookId", p.facebookId) &&
          ReadText(item, "FacebookName", p.facebookName) && ReadText(item, "Avatar", p.avatar) &&
          ReadInt(item, "Version", p.version) && ReadInt(item, "Coin", p.coin) && ReadFloat(item, "Dollar", p.dollar) &&
          ReadInt(item, "AdsCount", p.adsCount) && ReadInt(item, "BootTimes", p.bootTimes) &&
          ReadInt(item, "AllowRate", p.allowRate))) {
      platform::LogWarning("profile import stopped: a member has the wrong type");
      return false;
    }
    imported.push_back(std::move(p));
  }
  try {
    for (std::size_t i = 0; i < imported.size(); ++i) {
      // Checked per record, not up front: with two imported profiles and one local, the first is
      // applied and the result is still false. With fewer imported than local, the remaining ones
      // keep their values.
      if (i >= list.size()) {
        platform::LogWarning("profile import stopped: more profiles than exist locally");
        return false;
      }
      // Records are paired by index; the UserId is overwritten like the other members and not used
      // to find a match.
      Profile& profile = *list[i];
      const Imported& p = imported[i];
      profile.SetUserId(p.userId);
      profile.SetFacebookId(p.facebookId);
      profile.SetFacebookName(p.facebookName);
      profile.SetAvatar(p.avatar);
      profile.SetVersion(p.version);
      profile.SetCoin(p.coin);
      profile.SetDollar(p.dollar);
      profile.SetAdsCount(p.adsCount);
      profile.SetBootTimes(p.bootTimes);
      profile.SetAllowRate(p.allowRate);
    }
  } catch (const std::exception& e) {
    // A setter that throws ends the import here. Values set before it stay, also within the same
    // profile.
    platform::LogWarning(std::string("profile import stopped: ") + e.what());
    return false;
  }
  return true;
}

std::string StageDataManager::SerializeObject() { return SerializeObject(GameData::Instance().stageDataList); }
std::string StageDataManager::SerializeObject(const RecordList<StageData>& list) { return SerializeList(list); }
bool StageDataManager::DeserializeObject(std::string_view json) {
  return DeserializeObject(json, GameData::Instance().stageDataList);
}

// DollarFinish is the only member taken from each object. Stages are paired by index, so the
// import relies on both sides having the stages in the same table order.
bool StageDataManager::DeserializeObject(std::string_view json, const RecordList<StageData>& list) {
  auto array = ParseHalf(json);
  if (!array) {
    platform::LogWarning("stage import stopped: not an array of stage objects");
    return false;
  }
  // Collected in full before the first setter runs, so a wrong type in the last object still
  // leaves all stages as they were.
  std::vector<int> finished;
  for (const auto& item : *array) {
    int value = 0;
    if (!saved_json::ReadInt(item, "DollarFinish", value)) {
      platform::LogWarning("stage import stopped: a member has the wrong type");
      return false;
    }
    finished.push_back(value);
  }
  try {
    for (std::size_t i = 0; i < finished.size(); ++i) {
      // As with profiles, stages before the surplus one have already been updated when this
      // returns false.
      if (i >= list.size()) {
        platform::LogWarning("stage import stopped: more stages than exist locally");
        return false;
      }
      list[i]->SetDollarFinish(finished[i]);
    }
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("stage import stopped: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace jollop::data
