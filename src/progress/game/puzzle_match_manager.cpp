/*
 * Keeps the one game manager that outlives scenes and connects the board, the lives and the saved
 * progress. OnCreate claims the instance, finds the lives component on its own node, then loads
 * the configuration and writes the first-start values, in that order. The board reaches the
 * manager through ManagerEnvironment, which reads the data tables at each call and passes attempt
 * starts and wins to the lives system. Level selection and loss count are not held here: their
 * accessors go straight to LevelProgress.
 */
#include "progress/game/puzzle_match_manager.h"

#include "board/level/level_format.h"
#include "board/rules/board_controls.h"
#include "data/tables/game_data.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/game/cash_out_switch.h"
#include "progress/models/level_progress.h"

namespace jollop::progress {
namespace {

engine::InstanceReset g_reset([] { PuzzleMatchManager::instance = nullptr; });

// The board's view of the manager. Stage records and global constants come from the tables
// when they are loaded; before that the board's own defaults hold.
class ManagerEnvironment final : public board::BoardEnvironment {
 public:
  explicit ManagerEnvironment(PuzzleMatchManager& m) : m_(m) {}
  bool HaveCashOut() override { return progress::HaveCashOut(); }
  // A level without a stage record counts as not finished.
  bool IsDollarFinished(int levelId) override {
    const auto& stages = data::GameData::Instance().stageDataDictionary;
    const auto it = stages.find(std::to_string(levelId));
    return it != stages.end() && it->second && it->second->DollarFinish() == 1;
  }
  // An empty table or a value of zero or less falls back to the board's own rate, so the result
  // from the table is always positive.
  int ScoreForOneCoin() override {
    const auto& consts = data::GameData::Instance().globalConstDataList;
    return consts.empty() || consts[0]->scoreForOneCoin <= 0 ? board::BoardEnvironment::ScoreForOneCoin()
                                                              : consts[0]->scoreForOneCoin;
  }
  int SkipLevelScore() override {
    const auto& consts = data::GameData::Instance().globalConstDataList;
    return consts.empty() ? 0 : consts[0]->skipLevelScore;
  }
  int LoseLevelCount() override { return m_.loseLevelCount(); }
  bool IsPassLevel() override { return m_.isPassLevel; }
  void SetPassLevel(bool value) override { m_.isPassLevel = value; }
  void SetUnlockedNextLevel(bool value) override { m_.unlockedNextLevel = value; }
  void OnAttemptStarted(int levelId) override {
    if (m_.livesSystem) m_.livesSystem->BeginAttempt(levelId);
  }
  // Winning settles the attempt that OnAttemptStarted opened; the level id is not needed for that.
  void OnAttemptWon(int) override {
    if (m_.livesSystem) m_.livesSystem->SettleAttempt();
  }

 private:
  PuzzleMatchManager& m_;
};

}  // namespace

PuzzleMatchManager* PuzzleMatchManager::instance = nullptr;

int PuzzleMatchManager::lastSelectedLevel() const { return LevelProgress::LastSelectedLevel(); }
void PuzzleMatchManager::set_lastSelectedLevel(int level) { LevelProgress::SetLastSelectedLevel(level); }
int PuzzleMatchManager::loseLevelCount() const { return LevelProgress::LoseLevelCount(); }
void PuzzleMatchManager::set_loseLevelCount(int count) { LevelProgress::SetLoseLevelCount(count); }

engine::Prefab PuzzleMatchManager::Template() {
  return [](engine::Node& root) {
    // Lives go on first because the manager's OnCreate looks for them on the same node and keeps
    // whatever it finds, even null.
    root.AddComponent<LivesSystem>();
    root.AddComponent<PuzzleMatchManager>();
  };
}

void PuzzleMatchManager::RegisterTemplate(engine::Resources& resources) {
  // A template already registered under this path is kept.
  if (!resources.HasPrefab(kTemplatePath)) resources.RegisterPrefab(kTemplatePath, Template());
}

void PuzzleMatchManager::OnCreate() {
  // A second manager removes its own node and stops before touching the configuration or the
  // preferences; the first one stays in charge.
  if (instance && instance != this) {
    host().Destroy(node());
    return;
  }
  instance = this;
  host().DontDestroyOnLoad(node());
  livesSystem = node().GetComponent<LivesSystem>();
  environment_ = std::make_unique<ManagerEnvironment>(*this);
  LoadConfiguration();
  WriteFirstStartDefaults();
  CoinsSystem::SettleUnfinishedPurchase(coinsSystem);
}

void PuzzleMatchManager::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the surviving manager.
  if (instance == this) instance = nullptr;
}

void PuzzleMatchManager::ApplicationPause(bool paused) {
  if (livesSystem) livesSystem->OnApplicationPause(paused);
}

void PuzzleMatchManager::ApplicationQuit() {
  // A won level costs nothing however it is left (its rewards are already stored).
  engine::Node* level = host().Find("GameScene");
  const board::BoardControls* board = level ? level->GetComponent<board::BoardControls>() : nullptr;
  const bool won = board && board->Won();
  // The flag is true only when a level is open and not won; a level node without board controls
  // counts as not won.
  if (livesSystem) livesSystem->OnApplicationQuit(level != nullptr && !won);
}

void PuzzleMatchManager::LoadConfiguration() {
  const auto text = host().resources().LoadText("game_configuration");
  try {
    // Thrown so that a missing resource takes the same fallback as one that fails to parse.
    if (!text) throw board::LevelFormatError("game_configuration", "no such resource");
    gameConfig = board::ParseGameConfiguration(*text, "game_configuration");
  } catch (const std::exception& e) {
    // Lives still need a maximum and a regeneration time: the model's own defaults stay.
    platform::LogError(std::string("game configuration not loaded: ") + e.what());
    const LivesConfig fallback;
    gameConfig.maxLives = fallback.maxLives;
    gameConfig.timeToNextLife = fallback.timeToNextLife;
  }
  if (livesSystem) {
    LivesConfig lives;
    // Only positive values replace the defaults, so a configuration with 0 lives or 0 time keeps
    // the model's own.
    if (gameConfig.maxLives > 0) lives.maxLives = gameConfig.maxLives;
    if (gameConfig.timeToNextLife > 0) lives.timeToNextLife = gameConfig.timeToNextLife;
    livesSystem->SetConfig(lives);
  }
}

// Writes only keys that are absent, so a returning player's values survive: a stored count of 0
// lives stays 0 and is not refilled.
void PuzzleMatchManager::WriteFirstStartDefaults() {
  platform::Preferences& prefs = platform::Prefs();
  auto setDefault = [&prefs](std::string_view key, int value) {
    if (!prefs.HasKey(key)) prefs.SetInt(key, value);
  };
  // Needs LoadConfiguration to have run, since the starting lives are the configured maximum.
  setDefault(LivesSystem::kNumLivesKey, livesSystem ? livesSystem->Config().maxLives : gameConfig.maxLives);
  setDefault("sound_enabled", 1);
  setDefault("music_enabled", 1);
  setDefault("notifications_enabled", 1);
  if (!prefs.HasKey(LevelProgress::kLoseLevelNum)) set_loseLevelCount(0);
  setDefault(LevelProgress::kLastLevel, 1);
}

}  // namespace jollop::progress
