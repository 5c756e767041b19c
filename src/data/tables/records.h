#pragma once
// The four table record types that are read-only after loading: claim timers, global
// constants, store products and sign-in days. Each is built from one table row (see
// TableRow) and has the class-wide autoSave flag, which these types never act on.
#include <optional>
#include <string>
#include <vector>

#include "data/tables/table_row.h"

namespace jollop::data {

// One periodic claim timer.
class ClaimTimerData {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "ClaimTimerData";
  static constexpr std::size_t kColumns = 4;
  explicit ClaimTimerData(const TableRow& row);

  std::string id;
  std::string timerName;  // also the prefix of the timer's preference keys
  int period = 0;         // seconds
  int startAvailable = 0; // 1: claimable on first start
};

// Global tuning; the game reads the first row.
class GlobalConstData {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "GlobalConstData";
  static constexpr std::size_t kColumns = 8;
  explicit GlobalConstData(const TableRow& row);

  std::string id;
  int adsRewardCoin = 0;
  std::optional<std::vector<int>> amazonCardCoin;  // gift-card prices; "null" gives none
  int adsCountForOneDollar = 0;
  int adsForCashOut = 0;
  int cashOutCount = 0;     // dollars needed for a PayPal cash-out
  int scoreForOneCoin = 0;  // score points per coin at the end of a level
  int skipLevelScore = 0;   // coins for passing a level by skipping it
};

// A store product (catalogue only).
class IapProduct {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "IapProduct";
  static constexpr std::size_t kColumns = 6;
  explicit IapProduct(const TableRow& row);

  std::string id;
  std::string description;
  std::string iapKey;
  float price = 0;
  std::string priceTag;
  int consumable = 0;
};

// One day of the daily sign-in; looked up by the zero-based day index ("0", "1", ...).
class SignInData {
 public:
  static inline bool autoSave = true;
  static constexpr const char* kTableName = "SignInData";
  static constexpr std::size_t kColumns = 3;
  explicit SignInData(const TableRow& row);

  std::string id;
  int day = 0;
  int coin = 0;
};

}  // namespace jollop::data
