/*
 * Gathers the running game's state into one JSON text for the browser test. ProbeState reads the
 * scene, the save files and the board afresh on each call; the list behind Requests is what lasts
 * between calls, filled by RecordRequestOutcome and copied whole into each snapshot. For the
 * board, ProbeState starts GroupSize from each cell in turn to find the largest tappable group,
 * and CanvasPoint turns engine points into canvas points. HoldHint stands apart: it writes to the
 * board's model instead of reading it.
 */
#include "frontend/web/page_probe.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/scene/game_scene.h"
#include "board/rules/tile_entity.h"
#include "engine/core/host.h"
#include "engine/ui.h"
#include "platform/browser/browser_file_store.h"
#include "platform/platform.h"
#include "screens/base_scene.h"

namespace jollop::frontend::web {
namespace {

// The cells of the 4-connected group of same-coloured blocks around `start`. `tap` receives
// a cell of the group a tap sets off: `start` unless ice covers it (a covered block ignores
// taps), -1 when ice covers them all.
int GroupSize(const board::GameModel& m, int start, std::vector<char>& seen, int& tap) {
  tap = -1;
  const board::TileEntity* first = m.tileEntities[start];
  if (!board::IsColorBlock(first) || seen[start]) return 0;
  // A cell is marked as it is pushed, not as it is popped, so a block with two neighbours in the
  // group is pushed and counted once. `start` is popped first, which makes it the tap cell when no
  // ice covers it.
  std::vector<int> stack{start};
  seen[start] = 1;
  int count = 0;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    ++count;
    if (tap < 0 && m.blockers[i] == nullptr) tap = i;
    const int x = i % m.Width(), y = i / m.Width();
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      // Checked on x and y before they become an index: in a board 9 wide, the left neighbour of
      // cell 9 would otherwise be cell 8, at the far end of another row.
      if (n[0] < 0 || n[1] < 0 || n[0] >= m.Width() || n[1] >= m.CellCount() / m.Width()) continue;
      const int j = n[0] + n[1] * m.Width();
      const board::TileEntity* e = m.tileEntities[j];
      if (seen[j] || !board::IsColorBlock(e) || e->kind() != first->kind()) continue;
      seen[j] = 1;
      stack.push_back(j);
    }
  }
  return count;
}

nlohmann::json& Requests() {
  static nlohmann::json requests = nlohmann::json::array();
  return requests;
}

// The engine's y runs up from the bottom edge, the canvas's down from the top: on a screen 800
// high, y 200 becomes 600.
nlohmann::json CanvasPoint(engine::Host& host, engine::Vec2 p) {
  return {{"x", p.x}, {"y", static_cast<float>(host.screenHeight()) - p.y}};
}

}  // namespace

void RecordRequestOutcome(const std::string& url, const platform::WebResponse& response) {
  // The response's result value indexes these names directly, so they must stand in the enum's
  // order.
  static const char* kResults[] = {"Success", "ConnectionError", "ProtocolError"};
  Requests().push_back({{"url", url},
                        {"result", kResults[static_cast<int>(response.result)]},
                        {"status", response.status},
                        {"body", response.body},
                        {"contentType", response.Header("Content-Type")},
                        {"error", response.error}});
}

// Zeroing the count once delays a hint but does not stop it, so jollop_frame calls this after each
// host frame while hints are held.
void HoldHint() {
  board::GameScene* scene = board::GameScene::Instance();
  if (scene && scene->loaded()) scene->model().accTime = 0;
}

// Keys for things that may be missing, such as "group", "booster" or "storageProblem", are left
// out rather than set to null; a reader must test for them.
std::string ProbeState(engine::Host& host, long frames) {
  nlohmann::json state;
  state["frames"] = frames;
  state["scene"] = host.activeScene().name();
  // Whether the screen has a popup open (its scene controller's stack).
  state["popup"] = false;
  for (std::size_t i = 0; i < host.activeScene().rootCount(); ++i)
    if (const progress::BaseScene* s = host.activeScene().root(i)->GetComponentInChildren<progress::BaseScene>())
      state["popup"] = s->HasPopup();
  state["filesSynced"] = platform::browser::BrowserFileStore::Synced();
  // The start screen's word that the saves cannot be written: its texts and where its
  // buttons are.
  if (engine::Node* problem = host.Find("startview/StorageProblem")) {
    nlohmann::json shown;
    for (const char* part : {"Title", "Folder", "Cause", "RetryButton/Label", "QuitButton/Label"})
      if (engine::Node* n = problem->Find(part))
        if (const auto* t = n->GetComponent<engine::Text>()) shown[part] = t->text;
    for (const char* button : {"RetryButton", "QuitButton"})
      if (engine::Node* n = problem->Find(button)) {
        const engine::Rect r = n->LocalRect();
        // The centre of the button's own rectangle, taken through its transform, so the test can
        // click it; the key is "RetryButtonAt", for example.
        shown[std::string(button) + "At"] = CanvasPoint(host, n->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0}).xy());
      }
    state["storageProblem"] = std::move(shown);
  }
  // Every save file with its content, by path under the data folder.
  nlohmann::json saves = nlohmann::json::object();
  // Without a file store "saves" stays an empty object.
  if (platform::Current().files) {
    const std::filesystem::path root = platform::Files().DataPath();
    // With the error code a missing folder or a failed step ends the walk instead of throwing, and
    // the files read so far are kept.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      saves[std::filesystem::relative(it->path(), root, ec).string()] = text.str();
    }
  }
  state["saves"] = std::move(saves);
  state["requests"] = Requests();
  state["board"] = false;
  board::GameScene* scene = board::GameScene::Instance();
  if (scene && scene->loaded()) {
    const board::GameModel& m = scene->model();
    state["board"] = true;
    state["playable"] = m.gameStarted && !scene->IsPopupOpen();
    state["score"] = m.gameState.score;
    // Shared by the GroupSize calls below, so a group is measured from its first cell and its
    // other cells return 0.
    std::vector<char> seen(static_cast<std::size_t>(m.CellCount()), 0);
    int best = 0;
    for (int i = 0; i < m.CellCount(); ++i) {
      int tap = -1;
      const int size = GroupSize(m, i, seen, tap);
      // A group wholly under ice has no tap cell and leaves `best` alone. With groups of 5 (all
      // iced), 3 and 3 in cell order, the first 3 is reported, as an equal size does not replace
      // it.
      if (size > best && tap >= 0) {
        best = size;
        state["group"] = CanvasPoint(host, scene->CellScreenPoint(tap));
        state["groupSize"] = size;
      }
      // The first booster in cell order is kept.
      if (board::IsBoosterBlock(m.tileEntities[i]) && !state.contains("booster")) {
        state["booster"] = CanvasPoint(host, scene->CellScreenPoint(i));
        state["boosterKind"] = std::string(board::PieceKindName(m.tileEntities[i]->kind()));
      }
    }
  }
  return state.dump();
}

}  // namespace jollop::frontend::web
