/*
 * Gathers the model's board, score and counters, plus the flow's win flag, into one compact JSON
 * text, with cells and ice as parallel arrays in which entry i describes the same cell.
 */
#include "board/rules/board_json.h"

#include <nlohmann/json.hpp>

namespace jollop::board {

std::string BoardStateJson(GameFlow& flow) {
  const GameModel& m = flow.model();
  // The ordered variant keeps keys in insertion order, so the assignments below fix their order in
  // the text.
  nlohmann::ordered_json out;
  out["width"] = m.Width();
  out["height"] = m.Height();
  auto cells = nlohmann::ordered_json::array();
  auto ice = nlohmann::ordered_json::array();
  for (int i = 0; i < m.CellCount(); ++i) {
    const TileEntity* e = m.tileEntities[i];
    if (e == nullptr)
      cells.push_back(nullptr);
    else
      cells.push_back(std::string(PieceKindName(e->kind())));
    ice.push_back(m.blockers[i] != nullptr);
  }
  out["cells"] = std::move(cells);
  out["ice"] = std::move(ice);
  out["score"] = m.gameState.score;
  out["limit"] = m.currentLimit;
  out["finished"] = m.gameFinished;
  out["won"] = flow.WinHandOverRan();
  // Each block type gets a key, even at a count of zero, RandomBlock and Empty included.
  nlohmann::ordered_json blocks = nlohmann::ordered_json::object();
  for (int k = 0; k < kNumBlockTypes; ++k)
    blocks[std::string(NameOf(static_cast<BlockType>(k)))] = m.gameState.collectedBlocks[k];
  nlohmann::ordered_json blockers = nlohmann::ordered_json::object();
  for (int k = 0; k < kNumBlockerTypes; ++k)
    blockers[std::string(NameOf(static_cast<BlockerType>(k)))] = m.gameState.collectedBlockers[k];
  out["collectedBlocks"] = std::move(blocks);
  out["collectedBlockers"] = std::move(blockers);
  return out.dump();
}

}  // namespace jollop::board
