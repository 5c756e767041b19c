/*
 * Builds each record straight from the cells of a row, by column number, so the order of columns
 * in the table text is part of the contract. One cell, the card list of GlobalConstData, has a
 * syntax of its own and is parsed as JSON in the constructor body, with RowError for bad content.
 */
#include "data/tables/records.h"

#include <nlohmann/json.hpp>

#include "data/saves/saved_json.h"

namespace jollop::data {

ClaimTimerData::ClaimTimerData(const TableRow& row)
    : id(row.Text(0)), timerName(row.Text(1)), period(row.Int(2)), startAvailable(row.Int(3)) {}

GlobalConstData::GlobalConstData(const TableRow& row)
    : id(row.Text(0)),
      adsRewardCoin(row.Int(1)),
      adsCountForOneDollar(row.Int(3)),
      adsForCashOut(row.Int(4)),
      cashOutCount(row.Int(5)),
      scoreForOneCoin(row.Int(6)),
      skipLevelScore(row.Int(7)) {
  // "null" or a JSON list of whole numbers that fit an int; anything else is a bad row.
  const std::string& cell = row.Text(2);
  const nlohmann::json list = nlohmann::json::parse(cell, nullptr, false);
  // "null" leaves the optional unset, while "[]" goes on and sets it to an empty list.
  if (!list.is_discarded() && list.is_null()) return;
  if (!list.is_array()) throw RowError("cell 2 \"" + cell + "\" is not a JSON list of whole numbers");
  std::vector<int> values;
  for (const auto& item : list) {
    int n = 0;
    // ReadInt looks a member up by name, so the bare item is wrapped in a one-member object first.
    // "[5,10]" gives 5 and 10; a null item is refused before the call.
    if (item.is_null() || !saved_json::ReadInt(nlohmann::json{{"n", item}}, "n", n))
      throw RowError("cell 2 \"" + cell + "\" is not a JSON list of whole numbers");
    values.push_back(n);
  }
  amazonCardCoin = std::move(values);
}

IapProduct::IapProduct(const TableRow& row)
    : id(row.Text(0)),
      description(row.Text(1)),
      iapKey(row.Text(2)),
      price(row.Float(3)),
      priceTag(row.Text(4)),
      consumable(row.Int(5)) {}

SignInData::SignInData(const TableRow& row) : id(row.Text(0)), day(row.Int(1)), coin(row.Int(2)) {}

}  // namespace jollop::data
