/*
 * Cuts a table line into cells, reads cells as numbers and finds bytes that are not UTF-8.
 * TableRow copies its cells, so the row text need not outlive it. Int and Float trim the cell,
 * drop one leading plus and demand that the parser uses up the rest; otherwise they throw RowError
 * quoting the cell.
 */
#include "data/tables/table_row.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace jollop::data {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Quote(std::string_view cell) {
  std::string q = "\"";
  q.append(cell.substr(0, 40));
  if (cell.size() > 40) q += "...";
  return q + "\"";
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

TableRow::TableRow(std::string_view row, std::size_t minCells) {
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = row.find('\t', start);
    // The row "a", TAB, TAB, "b" gives the three cells "a", "" and "b"; an empty row gives one
    // empty cell.
    cells_.emplace_back(row.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // Cells beyond the minimum are accepted.
  if (cells_.size() < minCells)
    throw RowError("has " + std::to_string(cells_.size()) + " cells, needs " + std::to_string(minCells));
}

int TableRow::Int(std::size_t index) const {
  std::string_view cell = TrimWhiteSpace(Text(index));
  // from_chars takes a minus but no plus, so without this "+5" would be refused.
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // from_chars stops at the first character it cannot use: "12x" leaves end before the x, and a
  // value outside int sets ec.
  if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size())
    throw RowError("cell " + std::to_string(index) + " " + Quote(Text(index)) + " is not a 32-bit whole number");
  return value;
}

float TableRow::Float(std::size_t index) const {
  std::string_view cell = TrimWhiteSpace(Text(index));
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  // Fixed notation only: an optional minus, digits with at most one decimal point.
  bool digits = false, point = false, fixed = !cell.empty();
  // Keeps out forms that strtof would accept, such as "1e5", "0x10", "inf" and "nan".
  for (std::size_t i = 0; i < cell.size() && fixed; ++i) {
    const char c = cell[i];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && !point) point = true;
    else if (!(c == '-' && i == 0)) fixed = false;
  }
  float value = 0;
  if (fixed && digits) {
    // strtof needs a terminating zero, which a string_view does not promise.
    const std::string text(cell);
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good cell.
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    // Under a locale with a decimal comma strtof stops at the point, and the end test then rejects
    // the cell instead of returning a cut value.
    fixed = end == text.c_str() + text.size() && errno != ERANGE;
  }
  if (!fixed || !digits || !std::isfinite(value))
    throw RowError("cell " + std::to_string(index) + " " + Quote(Text(index)) + " is not a number");
  return value;
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xbf;  // the allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) len = 2;
    else if (c == 0xe0) len = 3, lo = 0xa0;
    else if (c >= 0xe1 && c <= 0xec) len = 3;
    else if (c == 0xed) len = 3, hi = 0x9f;  // no surrogates
    else if (c >= 0xee && c <= 0xef) len = 3;
    else if (c == 0xf0) len = 4, lo = 0x90;
    else if (c >= 0xf1 && c <= 0xf3) len = 4;
    else if (c == 0xf4) len = 4, hi = 0x8f;  // nothing past U+10FFFF
    else return i;
    // The length test comes first so that the second byte is read only when the whole sequence
    // fits in the text.
    if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xbf) return i;
    i += len;
  }
  return std::string_view::npos;
}

}  // namespace jollop::data
