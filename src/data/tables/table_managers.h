#pragma once
// One manager per table: GenerateData turns a table piece into a list of records in row
// order and a dictionary from id to the same records. Blank lines are skipped; a bad row
// or a repeated id throws TableError naming the table and the line.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/saves/profile.h"
#include "data/tables/records.h"
#include "data/saves/stage_data.h"
#include "data/tables/table_row.h"

namespace jollop::data {

template <typename T>
using RecordList = std::vector<std::shared_ptr<T>>;
template <typename K, typename T>
using RecordDictionary = std::unordered_map<K, std::shared_ptr<T>>;

namespace table_detail {

// The lines of a table piece that hold rows, with their 1-based line numbers.
struct PieceRow {
  std::size_t line;
  std::string_view text;  // trimmed, never empty
};
std::vector<PieceRow> RowsOf(std::string_view piece);

[[noreturn]] void Fail(const char* table, std::size_t line, const std::string& what);

template <typename T>
auto KeyOf(const T& record) {
  return record.id;
}

// Records and dictionary of one piece; no save file is touched.
template <typename T, typename K>
void Parse(std::string_view piece, RecordList<T>& list, RecordDictionary<K, T>& dict) {
  RecordList<T> records;
  RecordDictionary<K, T> index;
  for (const PieceRow& row : RowsOf(piece)) {
    // Texts end up in JSON save files, which hold only UTF-8.
    if (const std::size_t bad = FirstInvalidUtf8(row.text); bad != std::string_view::npos)
      Fail(T::kTableName, row.line, "not valid UTF-8 at byte " + std::to_string(bad + 1));
    std::shared_ptr<T> record;
    try {
      record = std::make_shared<T>(TableRow(row.text, T::kColumns));
    } catch (const RowError& e) {
      Fail(T::kTableName, row.line, e.what());
    }
    if (!index.emplace(KeyOf(*record), record).second) {
      std::string key;
      if constexpr (std::is_same_v<K, std::string>) key = KeyOf(*record);
      else key = std::to_string(KeyOf(*record));
      Fail(T::kTableName, row.line, "repeated id \"" + key + "\"");
    }
    records.push_back(std::move(record));
  }
  list = std::move(records);
  dict = std::move(index);
}

}  // namespace table_detail

struct ClaimTimerDataManager {
  static void GenerateData(std::string_view text, RecordList<ClaimTimerData>& list,
                           RecordDictionary<std::string, ClaimTimerData>& dict);
};

struct GlobalConstDataManager {
  static void GenerateData(std::string_view text, RecordList<GlobalConstData>& list,
                           RecordDictionary<std::string, GlobalConstData>& dict);
};

struct IapProductManager {
  static void GenerateData(std::string_view text, RecordList<IapProduct>& list,
                           RecordDictionary<std::string, IapProduct>& dict);
};

struct SignInDataManager {
  static void GenerateData(std::string_view text, RecordList<SignInData>& list,
                           RecordDictionary<std::string, SignInData>& dict);
};

struct ProfileManager {
  // Also restores each profile from its save file or creates the file.
  static void GenerateData(std::string_view text, RecordList<Profile>& list, RecordDictionary<int, Profile>& dict);
  // The profile list (GameData's by default) as a JSON array of snapshot objects.
  static std::string SerializeObject();
  static std::string SerializeObject(const RecordList<Profile>& list);
  // Applies a JSON array of snapshot objects to the profiles by position, member by member
  // through the saving property writers. Never throws: it stops at the first fault (bad
  // text, or more objects than profiles) and keeps what was applied. False on a fault.
  static bool DeserializeObject(std::string_view json);
  static bool DeserializeObject(std::string_view json, const RecordList<Profile>& list);
};

struct StageDataManager {
  // Also restores each stage from its save file or creates the file.
  static void GenerateData(std::string_view text, RecordList<StageData>& list,
                           RecordDictionary<std::string, StageData>& dict);
  static std::string SerializeObject();
  static std::string SerializeObject(const RecordList<StageData>& list);
  static bool DeserializeObject(std::string_view json);
  static bool DeserializeObject(std::string_view json, const RecordList<StageData>& list);
};

}  // namespace jollop::data
