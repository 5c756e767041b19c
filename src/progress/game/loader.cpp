/*
 * Builds the game manager when none exists and keeps it across scene loads; a template set on the
 * component wins over the manager's own.
 */
#include "progress/game/loader.h"

#include "engine/core/host.h"
#include "progress/game/puzzle_match_manager.h"

namespace jollop::progress {

void Loader::OnCreate() {
  if (PuzzleMatchManager::instance) return;
  const engine::Prefab prefab = gameManager ? gameManager : PuzzleMatchManager::Template();
  engine::Node& made = engine::BuildPrefab(prefab, PuzzleMatchManager::kTemplatePath, nullptr);
  host().DontDestroyOnLoad(made);
}

}  // namespace jollop::progress
