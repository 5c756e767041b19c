#pragma once
// One data row of a table piece: the trimmed line cut at every TAB, empty cells kept.
// Typed cell readers throw RowError naming the cell at fault; GenerateData turns that
// into a TableError naming the table and line.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::data {

class RowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A fault in the shipped table resource; the message says which table and line.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Leading and trailing white space (space, tab, CR, LF, VT, FF) removed.
std::string_view TrimWhiteSpace(std::string_view text);
// The offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included), or npos when the text is all UTF-8.
std::size_t FirstInvalidUtf8(std::string_view text);

class TableRow {
 public:
  // Splits the (already trimmed) row; throws RowError when it has fewer than `minCells`.
  TableRow(std::string_view row, std::size_t minCells);

  std::size_t size() const { return cells_.size(); }
  const std::string& Text(std::size_t index) const { return cells_.at(index); }
  // A 32-bit signed decimal integer (white space around it allowed).
  int Int(std::size_t index) const;
  // A 32-bit float with "." as the decimal point (white space around it allowed).
  float Float(std::size_t index) const;

 private:
  std::vector<std::string> cells_;
};

}  // namespace jollop::data
