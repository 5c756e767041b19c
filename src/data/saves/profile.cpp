/*
 * Keeps a player's record in memory and in a JSON save file, starting from a table row.
 * RestoreOrCreate sets the file path and recovers what it can from the file, so it comes before
 * any save. Setters store the value and pass through Changed to Save, which writes the whole
 * record. Coin and dollar payments can also carry an offer id, which goes into the credits text
 * before that same save. A write that fails either throws or is handed to SaveRetry, depending on
 * whether it is deferring.
 */
#include "data/saves/profile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "data/saves/json_util.h"
#include "data/saves/save_file.h"
#include "data/saves/save_retry.h"
#include "data/saves/saved_json.h"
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
  const SaveFileRead read = OpenSaveFile(jsonFilePath);
  // Throws when the file exists but could not be read, before anything is written, so a temporary
  // read failure does not replace the player's save with table values.
  RequireReadable(read, jsonFilePath);
  if (read.state == SaveFileRead::State::Missing) {
    Save();
    return;
  }
  // Members that read replace the table's values one by one; the others keep them.
  using namespace saved_json;
  std::vector<std::string> recovered, wrong;
  // Runs up to twice with different targets, so both name lists are emptied first and describe the
  // latest pass only.
  auto recover = [&](const SaveFileRead& from, Profile& p) {
    recovered.clear();
    wrong.clear();
    RecoverMember(from, "userId", p.userId, ReadText, recovered, wrong);
    RecoverMember(from, "facebookId", p.facebookId, ReadText, recovered, wrong);
    RecoverMember(from, "facebookName", p.facebookName, ReadText, recovered, wrong);
    RecoverMember(from, "avatar", p.avatar, ReadText, recovered, wrong);
    RecoverMember(from, "version", p.version, ReadInt, recovered, wrong);
    RecoverMember(from, "coin", p.coin, ReadInt, recovered, wrong);
    RecoverMember(from, "dollar", p.dollar, ReadFloat, recovered, wrong);
    RecoverMember(from, "adsCount", p.adsCount, ReadInt, recovered, wrong);
    RecoverMember(from, "bootTimes", p.bootTimes, ReadInt, recovered, wrong);
    RecoverMember(from, "allowRate", p.allowRate, ReadInt, recovered, wrong);
    RecoverMember(from, "credits", p.credits, ReadText, recovered, wrong);
  };
  // The first pass fills a copy. Whether any member is wrong is known only at the end, and by then
  // the copy may hold values read under the rules for a whole file.
  Profile restored = *this;
  recover(read, restored);
  if (read.state == SaveFileRead::State::Whole && wrong.empty()) {
    *this = std::move(restored);
    return;
  }
  // A damaged file: members it lacks keep the table's values too.
  const std::string fault = read.object.whole() ? WrongMembersFault(wrong) : read.object.fault;
  // The second pass starts again from the untouched row values. Marking the copy as Damaged makes
  // it follow the damaged-file rules even when the JSON itself was whole and only a member was
  // wrong.
  SaveFileRead damaged = read;
  damaged.state = SaveFileRead::State::Damaged;
  recover(damaged, *this);
  // Has to come before Save, which writes to the same path and would replace the damaged file
  // before it was moved aside.
  KeepDamagedSave(jsonFilePath, fault, recovered);
  Save();
}

std::string Profile::SaveText() const {
  nlohmann::ordered_json json;
  json["userId"] = userId;
  json["facebookId"] = facebookId;
  json["facebookName"] = facebookName;
  json["avatar"] = avatar;
  json["version"] = version;
  json["coin"] = coin;
  json["dollar"] = ShortestDouble(dollar);
  json["adsCount"] = adsCount;
  json["bootTimes"] = bootTimes;
  json["allowRate"] = allowRate;
  if (!credits.empty()) json["credits"] = credits;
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
  // Remembered instead of subtracting one on failure, because at the largest int version was not
  // raised and a subtraction would lower it.
  const int saved = version;
  // The count saturates: a save never wraps it round to a negative version.
  if (version < std::numeric_limits<int>::max()) ++version;
  if (!platform::Files().WriteAllText(jsonFilePath, SaveText())) {
    version = saved;
    if (!SaveRetry::Deferring())
      throw SaveFileUnavailable("cannot write save file " + jsonFilePath, SaveFolderOf(jsonFilePath));
    // In play the value stays in memory and the whole record is written again later.
    SaveRetry::Failed(jsonFilePath, [this] {
      // The retry raises version by itself, since the failed save put it back: several failed
      // saves followed by one good write count as one. It writes the values current at that time,
      // not those of the failed save. The callback holds this, so the profile must stay at its
      // address while a retry is pending.
      const int kept = version;
      if (version < std::numeric_limits<int>::max()) ++version;
      if (platform::Files().WriteAllText(jsonFilePath, SaveText())) return true;
      version = kept;
      return false;
    });
  }
}

void Profile::Changed() {
  if (autoSave) Save();
}

void Profile::SetUserId(std::string value) { userId = std::move(value); Changed(); }
void Profile::SetFacebookId(std::string value) { facebookId = std::move(value); Changed(); }
void Profile::SetFacebookName(std::string value) { facebookName = std::move(value); Changed(); }
void Profile::SetAvatar(std::string value) { avatar = std::move(value); Changed(); }
void Profile::SetVersion(int value) { version = value; Changed(); }
void Profile::SetAdsCount(int value) { adsCount = value; Changed(); }
void Profile::SetBootTimes(int value) { bootTimes = value; Changed(); }
void Profile::CountBoot() { SetBootTimes(bootTimes < std::numeric_limits<int>::max() ? bootTimes + 1 : bootTimes); }
void Profile::SetAllowRate(int value) { allowRate = value; Changed(); }

// An empty credit has no offer id, so RecordCredit ignores it and only the balance changes.
void Profile::SetCoin(int value) { SetCoin(value, std::string_view()); }

namespace {
// An entry's offer id: the part before any '@'.
std::string_view OfferIdOf(std::string_view entry) { return entry.substr(0, entry.find('@')); }
}  // namespace

bool Profile::Credited(std::string_view offerId) const { return CreditDetail(offerId).has_value(); }

// Walks the entries from oldest to newest. With credits "a1 b2@17", asking for "b2" skips "a1" and
// returns "17"; asking for "a1" returns empty text, which still means paid; asking for "c3"
// returns nothing. Whole ids are compared, so "b" does not match "b2". A detail in the argument is
// ignored.
std::optional<std::string> Profile::CreditDetail(std::string_view offerId) const {
  offerId = OfferIdOf(offerId);
  if (offerId.empty()) return std::nullopt;
  std::string_view rest = credits;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view entry = rest.substr(0, space);
    if (OfferIdOf(entry) == offerId)
      return std::string(entry.size() > offerId.size() ? entry.substr(offerId.size() + 1) : std::string_view());
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return std::nullopt;
}

void Profile::RecordCredit(std::string_view credit) {
  // Entries hold no spaces (the separator): an id of a prefix and a number, and a number.
  if (OfferIdOf(credit).empty() || Credited(credit)) return;
  // The separator goes in only between entries, as CreditDetail takes a leading space for an empty
  // entry.
  credits += (credits.empty() ? "" : " ") + std::string(credit);
  // One more entry than there are spaces: 64 spaces mean 65 entries. The loop then drops the
  // oldest entry with its space once and stops at 64.
  std::size_t count = static_cast<std::size_t>(std::count(credits.begin(), credits.end(), ' ')) + 1;
  while (count-- > kCreditsKept) credits.erase(0, credits.find(' ') + 1);
}

void Profile::SetCoin(int value, std::string_view credit) {
  const int old = coin;
  coin = value;
  // Recorded before Changed so that balance and id reach the file in one write. An id that is
  // already recorded does not stop the new balance from being stored, so callers that must not pay
  // twice ask Credited first.
  RecordCredit(credit);
  Changed();
  OrraEventManager::Instance().Notify(OrraEventType::CoinChanged, ValueChangedArgs<int>(old, value));
}

void Profile::SetDollar(float value, std::string_view credit) {
  const float old = dollar;
  dollar = value;
  RecordCredit(credit);
  Changed();
  // Sent after the save, so listeners are not told when Save throws. A deferred write does not
  // throw, and the event still goes out.
  OrraEventManager::Instance().Notify(OrraEventType::MoneyChanged, ValueChangedArgs<float>(old, value));
}

void Profile::SetDollar(float value) { SetDollar(value, std::string_view()); }

}  // namespace jollop::data
