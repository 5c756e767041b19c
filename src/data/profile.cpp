/*
 * Holds a player's record that starts from a table row and is then overlaid by its JSON save file.
 * RestoreOrCreate has to run before the first save, because it composes the path that Save and
 * Read use. Setters store the value and call Changed, which rewrites the whole file while autoSave
 * is set. The coin and dollar setters then also announce the old and new values as an event.
 */
#include "data/profile.h"

#include <stdexcept>

#include "data/json_util.h"
#include "data/saved_json.h"
#include "framework/orra_event_manager.h"
#include "platform/platform.h"

namespace jollop::data {

using framework::OrraEventManager;
using framework::OrraEventType;
using framework::ValueChangedArgs;

Profile::Profile(const TableRow& row)
    : id(row.Int(0)),
      userId(row.Text(1)),
      facebookId(row.Text(2)),
      facebookName(row.Text(3)),
      avatar(row.Text(4)),
      version(row.Int(5)),
      coin(row.Int(6)),
      dollar(row.Float(7)),
      adsCount(row.Int(8)),
      bootTimes(row.Int(9)),
      allowRate(row.Int(10)) {}

void Profile::RestoreOrCreate() {
  jsonFilePath = platform::Files().DataPath() + "/json/Profile_" + std::to_string(id);
  // Save also adds one to version, so a row with version 0 gives a new file that holds 1.
  if (!Read()) Save();
}

std::string Profile::SaveText() const {
  nlohmann::ordered_json json;
  json["userId"] = userId;
  json["facebookId"] = facebookId;
  json["facebookName"] = facebookName;
  json["avatar"] = avatar;
  json["version"] = version;
  json["coin"] = coin;
  // Widening the float directly would print 0.1f with its rounding digits; ShortestDouble makes
  // the text 0.1.
  json["dollar"] = ShortestDouble(dollar);
  json["adsCount"] = adsCount;
  json["bootTimes"] = bootTimes;
  json["allowRate"] = allowRate;
  return json.dump();
}

nlohmann::ordered_json Profile::SnapshotObject() const {
  nlohmann::ordered_json json;
  json["UserId"] = userId;
  json["FacebookId"] = facebookId;
  json["FacebookName"] = facebookName;
  json["Avatar"] = avatar;
  json["Version"] = version;
  json["Coin"] = coin;
  json["Dollar"] = ShortestDouble(dollar);
  json["AdsCount"] = adsCount;
  json["BootTimes"] = bootTimes;
  json["AllowRate"] = allowRate;
  return json;
}

void Profile::Save() {
  // Raised before SaveText runs so that the file holds the new number: version 4 is written as 5.
  // If the write fails it goes back to 4, in step with the last file written.
  ++version;
  if (!platform::Files().WriteAllText(jsonFilePath, SaveText())) {
    --version;
    throw std::runtime_error("cannot write save file " + jsonFilePath);
  }
}

bool Profile::Read() {
  auto text = platform::Files().ReadAllText(jsonFilePath);
  if (!text) return false;
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  // Members are read into a copy, so one bad member leaves this record untouched instead of half
  // replaced. The copy also carries id and jsonFilePath, which are not in the file.
  Profile read = *this;
  using namespace saved_json;
  const bool ok = ReadText(json, "userId", read.userId) && ReadText(json, "facebookId", read.facebookId) &&
                  ReadText(json, "facebookName", read.facebookName) && ReadText(json, "avatar", read.avatar) &&
                  ReadInt(json, "version", read.version) && ReadInt(json, "coin", read.coin) &&
                  ReadFloat(json, "dollar", read.dollar) && ReadInt(json, "adsCount", read.adsCount) &&
                  ReadInt(json, "bootTimes", read.bootTimes) && ReadInt(json, "allowRate", read.allowRate);
  if (!ok) return false;
  *this = std::move(read);
  return true;
}

void Profile::Changed() {
  if (autoSave) Save();
}

void Profile::SetUserId(std::string value) { userId = std::move(value); Changed(); }
void Profile::SetFacebookId(std::string value) { facebookId = std::move(value); Changed(); }
void Profile::SetFacebookName(std::string value) { facebookName = std::move(value); Changed(); }
void Profile::SetAvatar(std::string value) { avatar = std::move(value); Changed(); }
// While autoSave is set, the save adds one more: SetVersion(5) ends with version 6.
void Profile::SetVersion(int value) { version = value; Changed(); }
void Profile::SetAdsCount(int value) { adsCount = value; Changed(); }
void Profile::SetBootTimes(int value) { bootTimes = value; Changed(); }
void Profile::SetAllowRate(int value) { allowRate = value; Changed(); }

void Profile::SetCoin(int value) {
  // Taken before the store, since listeners get both values: going from 100 to 150 sends (100,
  // 150). If the save throws, no event is sent, though coin already holds the new value.
  const int old = coin;
  coin = value;
  Changed();
  OrraEventManager::Instance().Notify(OrraEventType::CoinChanged, ValueChangedArgs<int>(old, value));
}

void Profile::SetDollar(float value) {
  const float old = dollar;
  dollar = value;
  Changed();
  OrraEventManager::Instance().Notify(OrraEventType::MoneyChanged, ValueChangedArgs<float>(old, value));
}

}  // namespace jollop::data
