/*
 * Turns six table texts into one enciphered resource and back: Pack joins and then encrypts,
 * Unpack decrypts and then splits. Unpack does not check how many pieces come out, so its callers
 * must. Validate makes that check and parses the pieces into throwaway containers, which tries a
 * set of tables without touching live data.
 */
#include "data/table_pack.h"

#include <stdexcept>

#include "data/table_managers.h"
#include "data/utility.h"

namespace jollop::data {

// Empty pieces are kept, so n separators give n + 1 pieces: two separators in a row yield an empty
// table between them, and empty text yields one empty piece.
std::vector<std::string> TablePack::Split(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(kSeparator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + kSeparator.size();
  }
}

std::string TablePack::Join(const std::vector<std::string>& tables) {
  if (tables.size() != kTableCount) throw std::invalid_argument("need exactly six tables");
  std::string text;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // A separator inside a table would come back from Split as an extra piece and shift the tables
    // after it by one position.
    if (tables[i].find(kSeparator) != std::string::npos)
      throw std::invalid_argument(std::string("table ") + kTableNames[i] + " holds the table separator TAB ` TAB");
    if (i > 0) text += kSeparator;
    text += tables[i];
  }
  return text;
}

std::string TablePack::Pack(const std::vector<std::string>& tables, std::string_view key) {
  return Utility::RijndaelEncrypt(Join(tables), key);
}

std::vector<std::string> TablePack::Unpack(std::string_view resource, std::string_view key) {
  return Split(Utility::RijndaelDecrypt(resource, key));
}

void TablePack::Validate(const std::vector<std::string>& tables) {
  // Only a shortage is refused; a seventh piece would be ignored.
  if (tables.size() < kTableCount)
    throw TableError("table data fault: the resource holds " + std::to_string(tables.size()) + " tables, needs 6");
  RecordList<ClaimTimerData> claim;
  RecordDictionary<std::string, ClaimTimerData> claimDict;
  table_detail::Parse(tables[0], claim, claimDict);
  RecordList<GlobalConstData> global;
  RecordDictionary<std::string, GlobalConstData> globalDict;
  table_detail::Parse(tables[1], global, globalDict);
  RecordList<IapProduct> iap;
  RecordDictionary<std::string, IapProduct> iapDict;
  table_detail::Parse(tables[2], iap, iapDict);
  RecordList<Profile> profiles;
  RecordDictionary<int, Profile> profileDict;
  table_detail::Parse(tables[3], profiles, profileDict);
  RecordList<SignInData> signIn;
  RecordDictionary<std::string, SignInData> signInDict;
  table_detail::Parse(tables[4], signIn, signInDict);
  RecordList<StageData> stages;
  RecordDictionary<std::string, StageData> stageDict;
  table_detail::Parse(tables[5], stages, stageDict);
}

}  // namespace jollop::data
