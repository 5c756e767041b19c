#pragma once
// The persistent game manager: one per run, kept across scene loads. It carries the game
// configuration, the lives model (a component on the same object), the two wallets, the
// last chosen level, the loss counter and the flags that the end of a level leaves for the
// level map. The board reads those through boardEnvironment().
#include <memory>

#include "board/rules/board_environment.h"
#include "board/level/game_configuration.h"
#include "engine/core/component.h"
#include "engine/core/resources.h"
#include "progress/models/lives_system.h"
#include "progress/models/wallets.h"

namespace jollop::progress {

class PuzzleMatchManager : public engine::Component {
 public:
  static constexpr const char* kTemplatePath = "PuzzleMatchManager";

  // The single manager, or null before the first scene's loader made it.
  static PuzzleMatchManager* instance;

  board::GameConfiguration gameConfig;
  LivesSystem* livesSystem = nullptr;
  CoinsSystem coinsSystem;
  DollarsSystem dollarsSystem;
  bool unlockedNextLevel = false;
  bool isPassLevel = false;

  // Backed by "last_level"; writes are clamped to 1..200.
  int lastSelectedLevel() const;
  void set_lastSelectedLevel(int level);
  // Backed by "lose_level_num"; writes are floored at 0.
  int loseLevelCount() const;
  void set_loseLevelCount(int count);

  // The app going to the background (free) and coming back (lives regained meanwhile are
  // counted); quitting while a level ("GameScene") is on screen costs one life.
  void ApplicationPause(bool paused);
  void ApplicationQuit();

  // What the board scene needs from the manager: its flags, the cash switch, the stage
  // records and the global constants.
  board::BoardEnvironment& boardEnvironment() { return *environment_; }

  // The manager's template: the object "PuzzleMatchManager" with the lives model and the
  // manager. Registered once per host under kTemplatePath.
  static engine::Prefab Template();
  static void RegisterTemplate(engine::Resources& resources);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void LoadConfiguration();
  void WriteFirstStartDefaults();
  std::unique_ptr<board::BoardEnvironment> environment_;
};

}  // namespace jollop::progress
