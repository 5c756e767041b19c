#pragma once
// Placed in every scene: when the scene starts and no game manager exists yet, it makes one
// from its template, so that any scene can be started on its own.
#include "engine/core/component.h"
#include "engine/core/resources.h"

namespace jollop::progress {

class Loader : public engine::Component {
 public:
  // The manager's template; empty: the one registered under PuzzleMatchManager::kTemplatePath.
  engine::Prefab gameManager;

 protected:
  void OnCreate() override;
};

}  // namespace jollop::progress
