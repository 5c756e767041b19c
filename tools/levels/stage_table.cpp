/*
 * Produces the stage table's text and compares a table on disk with a folder of level files,
 * collecting the disagreements as messages.
 */
#include "stage_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace jollop::levels {

std::string StageTableText(int levels) {
  std::string text;
  for (int id = 1; id <= levels; ++id) text += fmt::format("{}\t{}\t0\n", id, kDollarReward);
  return text;
}

std::vector<std::string> CheckStageTable(const std::string& stageFile, const std::string& levelDir, int levels) {
  std::vector<std::string> faults;
  std::ifstream in(stageFile);
  // Without the table no row can be compared, so this is the one fault that ends the check early.
  if (!in) return {"cannot read " + stageFile};
  std::string line;
  int expected = 1;
  while (std::getline(in, line)) {
    // Blank lines are passed over without advancing `expected`, so they do not shift the
    // numbering.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream cells(line);
    std::string id, reward, finished;
    std::getline(cells, id, '\t');
    std::getline(cells, reward, '\t');
    std::getline(cells, finished, '\t');
    // The id is compared with the row's position: if row 3 is missing, the next one is reported as
    // row 3 with id "4", and so is each row after it.
    if (id != std::to_string(expected)) faults.push_back(fmt::format("row {} has id \"{}\"", expected, id));
    try {
      if (std::stod(reward) != kDollarReward)
        faults.push_back(fmt::format("level {}: dollar reward {} differs from the board's {}", id, reward, kDollarReward));
    } catch (const std::exception&) {
      faults.push_back(fmt::format("level {}: dollar reward \"{}\" is not a number", id, reward));
    }
    if (finished.find_first_not_of(" \r") != std::string::npos && std::stoi(finished) != 0)
      faults.push_back(fmt::format("level {}: shipped with its reward taken", id));
    if (!std::filesystem::exists(std::filesystem::path(levelDir) / (id + ".json")))
      faults.push_back(fmt::format("level {}: row without a level file", id));
    ++expected;
  }
  const int rows = expected - 1;
  if (levels > 0 && rows != levels) faults.push_back(fmt::format("{} rows for {} levels", rows, levels));
  // Looks past the last row until a number has no file: with 200 rows, 201.json and 202.json are
  // both reported and the search ends at 203.
  for (int id = rows + 1; std::filesystem::exists(std::filesystem::path(levelDir) / (std::to_string(id) + ".json")); ++id)
    faults.push_back(fmt::format("level {}: level file without a row", id));
  return faults;
}

}  // namespace jollop::levels
