/*
 * Builds typed records from table rows, reading cells by fixed column number, so a change in a
 * table's column order must be matched here.
 */
#include "data/records.h"

#include "data/json_util.h"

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
  // Cell 2 holds JSON text such as [10000,50000], or null for no list. Parse errors are turned
  // into a RowError that quotes the cell, so the faulty text can be found.
  try {
    amazonCardCoin = JsonUtil::FromJson<std::optional<std::vector<int>>>(row.Text(2));
  } catch (const std::exception&) {
    throw RowError("cell 2 \"" + row.Text(2) + "\" is not a JSON list of whole numbers");
  }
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
