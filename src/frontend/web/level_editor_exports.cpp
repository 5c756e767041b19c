// What the level editor page (page/editor.html) asks of the game it runs beside: whether a
// level's JSON passes the loader and the level checks, and a play-test of it on the real
// board scene (the player model plays in the editor's worker, model_worker.cpp). Each answer
// is a JSON text that stays valid until the next call.
#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "board/level/level_format.h"
#include "board/scene/game_scene_setup.h"
#include "board/bots/level_check.h"
#include "board/bots/level_writer.h"
#include "engine/core/host.h"

namespace jollop::frontend::web {
engine::Host* RunningHost();
}

namespace {

using namespace jollop;

std::string reply;

const char* Reply(const nlohmann::json& j) {
  reply = j.dump();
  return reply.c_str();
}

}  // namespace

extern "C" {

// {"ok": true, "warnings": [...], "text": the file as the level writer writes it}, or
// {"ok": false, "error": why the loader refuses it}.
EMSCRIPTEN_KEEPALIVE const char* jollop_editor_check(const char* json) {
  try {
    const board::Level level = board::ParseLevel(json ? json : "", "the edited level");
    nlohmann::json warnings = nlohmann::json::array();
    for (const auto& w : board::CheckLevel(level)) warnings.push_back(w);
    return Reply({{"ok", true}, {"warnings", warnings}, {"text", board::LevelFileText(level)}});
  } catch (const std::exception& e) {
    return Reply({{"ok", false}, {"error", e.what()}});
  }
}

// Opens the board scene on the level at once; 0 when the level does not load or the game
// has not started.
EMSCRIPTEN_KEEPALIVE int jollop_editor_play(const char* json) {
  engine::Host* host = frontend::web::RunningHost();
  if (host == nullptr) return 0;
  try {
    board::Level level = board::ParseLevel(json ? json : "", "the edited level");
    board::GameSceneSetup& setup = board::SelectedGameSetup();
    setup.levelRecord = std::move(level);
    host->LoadScene("GameScene");
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // extern "C"
