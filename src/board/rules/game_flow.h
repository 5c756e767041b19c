#pragma once
// The flow of one level without any scene objects: start of play, taps, moves, the limit,
// the penalty, the end test, the bonus and the win and lose hand-overs. Waiting is never
// done here: every timed step is handed to a StepScheduler, which calls RunStep(step) once
// the delay has passed (a scene controller does this with a timed routine, the logic
// driver with its virtual clock). Steps left over from an earlier attempt or a stopped
// countdown are recognised by their token and ignored.
//
// A board scene drives it like this:
//   scene start:  set model.screenWidth/screenHeight (and the spacings or anchor if the
//                 scene has its own), LevelLogic::LoadLevelData (or Begin with loaded
//                 records), CreateBgTiles(), SetPurchasableBoostersData().
//   each frame:   back key first (scene business), then Update(frameTime), then, on a
//                 pointer press, Press(piece hit at the pointer, or null).
//   scheduler:    After(s, step) starts a routine: wait s seconds, then RunStep(step).
//   popups:       the goals popup calls StartGame() when it closes; the lose popup calls
//                 Continue() or ResetLevelData(); the dollar popup calls OpenWinPopup();
//                 the pass-level popup calls OnPassLevelAdsCallback(); booster buttons call
//                 OnBoosterButtonPressed(kind).
#include <cstdint>
#include <string_view>

#include "board/rules/board_environment.h"
#include "board/rules/board_presenter.h"
#include "board/rules/camera_logic.h"
#include "board/rules/game_model.h"
#include "board/rules/game_pools.h"
#include "board/rules/level_logic.h"
#include "board/rules/random.h"
#include "board/rules/tile_logic.h"

namespace jollop::board {

enum class StepKind : std::uint8_t {
  GravitySettle,   // 0.1 s after a destruction: ApplyGravity
  GravityCheck,    // 0.5 s after that: CheckForCollectables, then CheckEndGame
  CountdownTick,   // every 1 s on a time limit
  PenaltyTick,     // every 0.1 s while a penalty runs
  WinHandOver,     // 0.75 s after a win
  LoseHandOver,    // 0.75 s after a loss
  BonusOpenPopup,  // 1.0 s after a win with moves left
  BonusBegin,      // 1.5 s after the award popup opened
  BonusPlace,      // every 0.25 s while moves are left
  BonusFire,       // every 0.5 s while boosters are left
  Regenerate,      // 2 s after the board was found stuck
};
std::string_view StepKindName(StepKind kind);

struct TimedStep {
  StepKind kind = StepKind::GravitySettle;
  std::uint32_t attempt = 0;
  std::uint32_t serial = 0;
};

class StepScheduler {
 public:
  virtual ~StepScheduler() = default;
  // Calls flow.RunStep(step) after `seconds` of game time.
  virtual void After(double seconds, TimedStep step) = 0;
};

struct FlowTimings {
  static constexpr double kSettleDelay = 0.1;
  static constexpr double kCheckDelay = 0.5;
  static constexpr double kCountdownTick = 1.0;
  static constexpr double kPenaltyStep = 0.1;
  static constexpr double kEndGamePopupDelay = 0.75;
  static constexpr double kBonusStartDelay = 1.0;
  static constexpr double kBonusPopupDelay = 1.5;
  static constexpr double kBonusPlaceStep = 0.25;
  static constexpr double kBonusFireStep = 0.5;
  static constexpr double kRegenerateDelay = 2.0;
  static constexpr float kHintIdleTime = 5.0f;
};

class GameFlow {
 public:
  // `popups` opens popups and tells whether one is open; `view` receives every other
  // presentation operation (pieces, effects, sounds, HUD, camera). A scene passes itself
  // for both; either may be null (no popups ever open / nothing is shown).
  GameFlow(GameModel& model, GamePools& pools, Random& random, StepScheduler& scheduler,
           BoardEnvironment& environment, BoardPresenter* popups, BoardPresenter* view);

  // --- Scene start ---
  // Takes the level and configuration (already loaded) and builds the board.
  void Begin(Level level, GameConfiguration config);
  // The board rebuild: counters, pieces, ice, camera, then "Popups/LevelGoalsPopup".
  void ResetLevelData();
  void RestartGame() { ResetLevelData(); }
  void CreateBgTiles() { tiles_.CreateBgTiles(); }
  void SetPurchasableBoostersData();

  // --- Calls from popups ---
  void StartGame();
  void Continue();
  void OpenDollarPopup();
  void OpenWinPopup();
  void OnPassLevelAdsCallback();

  // --- Per frame ---
  // Whether taps are accepted now (play started, not finished, no bonus, no popup).
  bool InputAccepted() {
    const GameModel& m = model_;
    if (!m.gameStarted || m.gameFinished || m.currentlyAwardingBoosters) return false;
    return presenter_ == nullptr || !presenter_->IsPopupOpen();
  }
  // Runs the idle-hint timer.
  void Update(float dt) {
    if (!InputAccepted() || model_.boosterMode) return;
    RunHintTimer(dt);
  }
  // Update for a caller that has just found InputAccepted() true and booster mode off.
  void RunHintTimer(float dt) {
    model_.accTime += dt;
    if (model_.accTime >= FlowTimings::kHintIdleTime) HintDue();
  }
  // A press of the primary pointer that hit `hit` (null: nothing hit). `cellHint`, when
  // given, is the cell the caller found the piece in (saves the search).
  void Press(TileEntity* hit, int cellHint = -1);
  // A press on the piece in cell idx.
  void PressCell(int idx) { Press(model_.tileEntities[idx], idx); }

  // --- Booster bar ---
  void OnBoosterButtonPressed(BoosterType type);
  void EnableBoosterMode(BoosterType type);

  // --- Rules (also called by the steps) ---
  void DestroyBlock(TileEntity* piece);
  void DestroyBooster(TileEntity* piece);
  void DestroyBlockAt(int idx);
  void DestroyBoosterAt(int idx);
  void UpdateScore(int score);
  void PerformMove(bool updateLimits);
  void ApplyPenalty();
  void CheckEndGame();
  void StartGravitySequence();

  // Runs a step that the scheduler was given, unless it is stale.
  void RunStep(const TimedStep& step);

  GameModel& model() { return model_; }
  TileLogic& tiles() { return tiles_; }
  LevelLogic& levelLogic() { return levelLogic_; }
  CameraLogic& cameraLogic() { return cameraLogic_; }
  BoardEnvironment& environment() { return environment_; }

  // Observations for drivers, bots and tests.
  bool WinHandOverRan() const { return winHandOverRan_; }
  bool LoseHandOverRan() const { return loseHandOverRan_; }
  // This attempt was won (its goals were met, or it was passed through the offer).
  bool Won() const { return won_; }
  bool CountdownRunning() const { return countdownRunning_; }
  int MovesCounted() const { return movesCounted_; }
  int PendingGravitySequences() const { return pendingGravity_; }

 private:
  void Schedule(double seconds, StepKind kind, std::uint32_t serial = 0);
  // The idle time reached the hint time: show a hint, or regenerate a stuck board.
  void HintDue();
  void RefreshLimitText();
  void StartCountdown();
  void StopCountdown();
  void CountdownTick();
  void PenaltyTick();
  void EndGame();
  void WinHandOver();
  void AwardBoosters();
  void BonusPlace();
  void BonusFire();
  void PlaceArmedBooster(TileEntity* hit);
  void FinishWin();

  GameModel& model_;
  GamePools& pools_;
  Random& random_;
  StepScheduler& scheduler_;
  BoardEnvironment& environment_;
  BoardPresenter* presenter_;  // popups
  BoardPresenter* view_;       // everything else
  TileLogic tiles_;
  LevelLogic levelLogic_;
  CameraLogic cameraLogic_;

  CellList blocksToDestroy_;
  CellList usedBoosters_;

  std::uint32_t attempt_ = 1;
  std::uint32_t countdownSerial_ = 0;
  std::uint32_t penaltySerial_ = 0;
  bool countdownRunning_ = false;
  int penaltyEnd_ = 0;
  bool winHandOverRan_ = false;
  bool loseHandOverRan_ = false;
  bool won_ = false;
  int movesCounted_ = 0;
  int pendingGravity_ = 0;
};

}  // namespace jollop::board
