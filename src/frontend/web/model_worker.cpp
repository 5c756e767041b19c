// The player model on its own, for the level editor's worker (page/jollop-model-worker.js):
// the board rules and the bots without the engine, so the editor plays hundreds of games of
// the level being edited off the page's thread. The worker plays a request in short slices
// of runs (so it sees a newer request soon) and asks for the summary of the games so far
// now and then; a new level starts over.
// Run r plays seed RunSeed(seed, r), as jollop-sim play does, so the summary of N runs is the
// one `jollop-sim play LEVEL --runs N --seed S` prints for the same level file.
#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/bots/board_batch.h"
#include "board/bots/memory_preferences.h"
#include "board/level/level_format.h"
#include "platform/platform.h"

namespace {

using namespace jollop;

// resources/game_configuration.json, as the build found it.
constexpr const char* kConfigText =
#include "model_config.inc"
    ;

struct Model {
  board::MemoryPreferences prefs;
  std::optional<board::GameConfiguration> config;
  std::optional<board::Level> level;
  std::vector<board::GameResult> results;
  std::string reply;
};

Model& State() {
  static Model model;
  return model;
}

const char* Reply(const nlohmann::json& j) {
  State().reply = j.dump();
  return State().reply.c_str();
}

const char* Refuse(const std::string& why) { return Reply({{"ok", false}, {"error", why}}); }

}  // namespace

extern "C" {

// Takes the level the next games play: {"ok": true}, or {"ok": false, "error": why the
// loader refuses it}. The games of the level before are dropped.
EMSCRIPTEN_KEEPALIVE const char* jollop_model_level(const char* json) {
  Model& m = State();
  m.results.clear();
  m.level.reset();
  try {
    if (!m.config) m.config = board::ParseGameConfiguration(kConfigText, "game_configuration.json");
    m.level = board::ParseLevel(json ? json : "", "the edited level");
    return Reply({{"ok", true}});
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
}

// Plays runs [from, from + count) of a batch seeded with `seed` on the level, after the
// games already played (`from` must be their count): {"ok": true, "runs": games played in
// all}, or {"ok": false, "error"}.
EMSCRIPTEN_KEEPALIVE const char* jollop_model_play(double seed, int from, int count) {
  Model& m = State();
  if (!m.level) return Refuse("no level to play");
  if (from != static_cast<int>(m.results.size()) || count < 0)
    return Refuse("runs asked out of order");
  platform::Services services = platform::Current();
  services.prefs = &m.prefs;
  platform::SetCurrent(services);
  try {
    for (int r = from; r < from + count; ++r) {
      // Each game starts from empty preferences, as a batch's games do.
      m.prefs.DeleteAll();
      m.results.push_back(board::PlayGame(*m.level, *m.config, board::RunSeed(static_cast<std::uint64_t>(seed), r),
                                          "player"));
    }
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
  return Reply({{"ok", true}, {"runs", m.results.size()}});
}

// The summary of the games played on the level: {"ok", "runs", "wins", "losses", "stuck",
// "winRate" (of the games that ended), "winRateLow", "winRateHigh", "stars1", "stars2",
// "stars3" (shares of the games that ended, as jollop-sim reports them), "zeroStarWins",
// "winMeanMoves"}. It sorts every game's score: ask for it now and then, not per game.
EMSCRIPTEN_KEEPALIVE const char* jollop_model_summary() {
  const board::LevelSummary s = board::Summarise(State().results);
  return Reply({{"ok", true}, {"runs", s.runs}, {"wins", s.wins}, {"losses", s.losses}, {"stuck", s.stuck},
                {"winRate", s.winRate}, {"winRateLow", s.winRateLow}, {"winRateHigh", s.winRateHigh},
                {"stars1", s.oneStar}, {"stars2", s.twoStars}, {"stars3", s.threeStars},
                {"zeroStarWins", s.zeroStarWins}, {"winMeanMoves", s.winMeanMoves}});
}

}  // extern "C"

int main() { return 0; }
