#pragma once
// The player's profile: a table row whose saved fields live in the JSON save file
// DataPath() + "/json/Profile_" + id. Every write through a property stores the value and,
// while autoSave is set, saves the whole record at once; every save first adds one to
// version. Coin and Dollar writes also announce the change on the event bus.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/tables/table_row.h"

namespace jollop::data {

class Profile {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "Profile";
  static constexpr std::size_t kColumns = 11;

  // The fields of a table row; the save file is not touched (see RestoreOrCreate).
  explicit Profile(const TableRow& row);

  // Composes jsonFilePath and reads the save file over the row's values. A missing file
  // is created from the row. A damaged one (unreadable, not one whole JSON object, or a
  // member of the wrong type) is kept aside and logged; every member that still reads is
  // recovered, the others keep the row's values, and a new file is written.
  void RestoreOrCreate();
  // version + 1 (saturating at the largest int), then the saved fields replace the save
  // file in one atomic write. Throws std::runtime_error when the file cannot be written
  // (version is kept).
  void Save();

  // The save file's content: one compact JSON object of the saved fields, in order.
  std::string SaveText() const;
  // The member object used inside the storage snapshot (capitalised member names).
  nlohmann::ordered_json SnapshotObject() const;

  const std::string& UserId() const { return userId; }
  void SetUserId(std::string value);
  const std::string& FacebookId() const { return facebookId; }
  void SetFacebookId(std::string value);
  const std::string& FacebookName() const { return facebookName; }
  void SetFacebookName(std::string value);
  const std::string& Avatar() const { return avatar; }
  void SetAvatar(std::string value);
  int Version() const { return version; }
  void SetVersion(int value);
  int Coin() const { return coin; }
  // Stores, saves, then notifies CoinChanged with ValueChangedArgs<int>(old, new).
  void SetCoin(int value);
  float Dollar() const { return dollar; }
  // Stores, saves, then notifies MoneyChanged with ValueChangedArgs<float>(old, new).
  void SetDollar(float value);
  // As SetCoin / SetDollar for the payment of one offer (a level's dollar reward, a sign-in
  // day): the balance and the offer's id go into the same save, so a game that ends before
  // the offer's own flag is stored still knows the offer was paid. `credit` is the offer's
  // id, optionally followed by '@' and a detail kept with it (the sign-in keeps the time of
  // its payment there).
  void SetCoin(int value, std::string_view credit);
  void SetDollar(float value, std::string_view credit);
  // Whether the offer with this id (the part before any '@') was paid, or the purchase with
  // this id paid for: one of the last kCreditsKept recorded.
  bool Credited(std::string_view offerId) const;
  // The detail kept with that offer's payment (empty when none), or nothing when unpaid.
  std::optional<std::string> CreditDetail(std::string_view offerId) const;
  // Ids are kept only until the offer's own flag is durable, which follows at once; the
  // last 64 cover that with room to spare.
  static constexpr std::size_t kCreditsKept = 64;
  int AdsCount() const { return adsCount; }
  void SetAdsCount(int value);
  int BootTimes() const { return bootTimes; }
  void SetBootTimes(int value);
  // One more launch, saturating at the largest int.
  void CountBoot();
  int AllowRate() const { return allowRate; }
  void SetAllowRate(int value);

  int id = 0;
  std::string userId;
  std::string facebookId;
  std::string facebookName;
  std::string avatar;
  int version = 0;
  int coin = 0;
  float dollar = 0;
  int adsCount = 0;
  int bootTimes = 0;
  int allowRate = 0;
  // The ids of the offers paid last, oldest first, separated by single spaces. Saved only
  // when there are any, so a profile that never took an offer keeps the older file layout.
  std::string credits;
  std::string jsonFilePath;

 private:
  void Changed();
  void RecordCredit(std::string_view credit);
};

}  // namespace jollop::data
