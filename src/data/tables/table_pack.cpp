/*
 * Turns six table texts into one enciphered resource and back. Pack runs Join and then the cipher;
 * Unpack deciphers and then runs Split, which does not check how many pieces it found.
 */
#include "data/tables/table_pack.h"

#include <stdexcept>

#include "data/tables/game_data.h"
#include "data/tables/table_managers.h"
#include "data/utility.h"

namespace jollop::data {

std::vector<std::string> TablePack::Split(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(kSeparator, start);
    // Empty pieces are kept: an empty text gives one empty piece, and two separators in a row give
    // an empty piece between them.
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
    // Split cannot tell such a separator from a joint: it would cut the table in two and move the
    // tables after it one place on.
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
  GameData scratch;  // parsed and dropped; never made current, no save file touched
  scratch.ParseTables(tables);
}

}  // namespace jollop::data
