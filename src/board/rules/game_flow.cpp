/*
 * Runs a level as a chain of short steps. A tap changes the board at once, then a gravity step and
 * a check step follow through the scheduler, and the check decides whether the level is won, lost
 * or still open. Each scheduled step carries the attempt it belongs to, and countdown and penalty
 * steps also carry a serial, so RunStep can drop those that a rebuild or restart has overtaken.
 * Shared state lives in the model, and stars, scores, progress and booster counts go to the stored
 * preferences. Both presenters may be null, and the rules then run without display.
 */
#include "board/rules/game_flow.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/platform.h"

namespace jollop::board {

namespace {
constexpr std::string_view kGoalsPopup = "Popups/LevelGoalsPopup";
constexpr std::string_view kWinPopup = "Popups/WinPopup";
constexpr std::string_view kLosePopup = "Popups/LosePopup";
constexpr std::string_view kDollarPopup = "Popups/DollarPopup";
constexpr std::string_view kBoosterAwardPopup = "Popups/BoosterAwardPopup";
constexpr std::string_view kRegenPopup = "Popups/RegenLevelPopup";
constexpr std::string_view kBuyBoostersPopup = "Popups/BuyBoostersPopup";
constexpr float kDollarReward = 10.0f;
constexpr int kMaxWinCoins = 500;
constexpr int kLastLevel = 200;

// The returned view points into the caller's buffer, so the buffer must outlive its use. Sixteen
// characters hold the longest int, "-2147483648", with room to spare.
std::string_view IntText(char (&buffer)[16], int value, bool plus = false) {
  char* p = buffer;
  if (plus) *p++ = '+';
  const auto result = std::to_chars(p, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// "mm:ss" of a number of seconds.
std::string_view TimeText(char (&buffer)[16], int seconds) {
  // 125 seconds give "02:05". Minutes are padded to two digits but not cut, so 6000 seconds give
  // "100:00". A negative value would put a minus sign into the text, so the caller clamps to 0
  // first.
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  char* p = buffer;
  if (minutes < 10) *p++ = '0';
  p = std::to_chars(p, buffer + 10, minutes).ptr;
  *p++ = ':';
  if (rest < 10) *p++ = '0';
  p = std::to_chars(p, buffer + 16, rest).ptr;
  return {buffer, static_cast<std::size_t>(p - buffer)};
}

// A missing or zero entry counts as level 1, so a fresh player is on the first level.
int NextLevelPref() {
  const int n = platform::Prefs().GetInt("next_level", 0);
  return n == 0 ? 1 : n;
}
}  // namespace

std::string_view StepKindName(StepKind kind) {
  // The enum value is the index here, so the names must stay in the order of StepKind.
  static constexpr std::string_view names[] = {
      "GravitySettle", "GravityCheck", "CountdownTick", "PenaltyTick", "WinHandOver", "LoseHandOver",
      "BonusOpenPopup", "BonusBegin", "BonusPlace", "BonusFire", "Regenerate"};
  return names[static_cast<int>(kind)];
}

// Tile and camera logic receive the view, not the popup presenter.
GameFlow::GameFlow(GameModel& model, GamePools& pools, Random& random, StepScheduler& scheduler,
                   BoardEnvironment& environment, BoardPresenter* popups, BoardPresenter* view)
    : model_(model),
      pools_(pools),
      random_(random),
      scheduler_(scheduler),
      environment_(environment),
      presenter_(popups),
      view_(view),
      tiles_(model, pools, random, view),
      levelLogic_(model),
      cameraLogic_(model, view) {}

namespace {
// The step as it is passed: its kind and attempt share the first word of the call. The word
// is put together in a register and copied in whole, so that the call does not read it back
// across the narrower stores of the two fields, which would stall.
TimedStep StepOf(StepKind kind, std::uint32_t attempt, std::uint32_t serial) {
  // The packed form is used only where the field offsets and byte order match it; other platforms
  // take the plain aggregate below. Attempt 2 with PenaltyTick (3) packs to 0x0000000200000003.
  if constexpr (std::endian::native == std::endian::little && offsetof(TimedStep, kind) == 0 &&
                offsetof(TimedStep, attempt) == 4 && offsetof(TimedStep, serial) == 8) {
    TimedStep step;
    const std::uint64_t first = static_cast<std::uint64_t>(attempt) << 32 | static_cast<std::uint8_t>(kind);
    static_assert(std::is_trivially_copyable_v<TimedStep>);
    std::memcpy(static_cast<void*>(&step), &first, sizeof first);
    step.serial = serial;
    return step;
  } else {
    return TimedStep{kind, attempt, serial};
  }
}
}  // namespace

// Stamps the step with the current attempt, which is what lets RunStep recognise it as stale after
// a rebuild.
void GameFlow::Schedule(double seconds, StepKind kind, std::uint32_t serial) {
  scheduler_.After(seconds, StepOf(kind, attempt_, serial));
}

void GameFlow::Begin(Level level, GameConfiguration config) {
  // Both records must be in place before the reset, which reads the goals, star scores and cell
  // count from the model.
  model_.level = std::move(level);
  model_.gameConfig = std::move(config);
  ResetLevelData();
}

void GameFlow::ResetLevelData() {
  GameModel& m = model_;
  // Steps still pending from the previous attempt (a countdown, a penalty, a gravity
  // sequence, a hand-over) must not act on the new board.
  ++attempt_;
  // Cleared directly, without StopCountdown: the new attempt number already disables any pending
  // tick.
  countdownRunning_ = false;
  m.applyingPenalty = false;
  m.boosterMode = false;
  m.suggestedMatch = false;
  m.suggestedMatchBlocks.clear();
  m.accTime = 0;
  winHandOverRan_ = false;
  loseHandOverRan_ = false;
  won_ = false;
  movesCounted_ = 0;
  pendingGravity_ = 0;

  levelLogic_.ResetState();
  if (view_ != nullptr) {
    view_->SetLimitText("");
    view_->SetScoreText("0");
    view_->FillScoreBar(m.level.score1, m.level.score2, m.level.score3);
  }
  const int cells = m.CellCount();
  blocksToDestroy_.Reset(cells);
  usedBoosters_.Reset(cells);
  // The board's total width comes out of building the pieces, so the camera can be set only
  // afterwards.
  const float totalWidth = tiles_.CreateTiles();
  cameraLogic_.SetZoomByTileWidth(totalWidth);
  // The board is now ready but not in play; the limit and the countdown start with StartGame.
  if (presenter_ != nullptr) presenter_->OpenLevelGoalsPopup(kGoalsPopup, m.level.goals);
}

void GameFlow::SetPurchasableBoostersData() {
  if (view_ == nullptr) return;
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto type = static_cast<BoosterType>(b);
    const bool offered = model_.level.availableBoosters[type];
    // A booster the level does not offer is shown with amount 0, whatever the player has stored.
    const int amount =
        offered ? platform::Prefs().GetInt("num_boosters_" + std::to_string(b), 0) : 0;
    view_->SetBoosterButton(type, offered, amount);
  }
}

// --- Start, limit, countdown, penalty ---------------------------------------------------

void GameFlow::RefreshLimitText() {
  if (view_ == nullptr) return;
  char buffer[16];
  view_->SetLimitText(model_.level.limitType == LimitType::Moves
                               ? IntText(buffer, model_.currentLimit)
                               : TimeText(buffer, std::max(0, model_.currentLimit)));
}

void GameFlow::StartGame() {
  GameModel& m = model_;
  m.currentLimit = m.level.limit;
  RefreshLimitText();
  if (view_ != nullptr)
    view_->SetLimitTitle(m.level.limitType == LimitType::Moves ? "Moves" : "Time");
  // The countdown takes its first second at once, so a limit of 60 already reads 59 here.
  if (m.level.limitType == LimitType::Time) StartCountdown();
  if (view_ != nullptr) {
    view_->SetGoals(m.level.goals);
    view_->SetPassLevelButtonActive(environment_.LoseLevelCount() >= 3);
  }
  // InputAccepted refuses taps until this is set.
  m.gameStarted = true;
  environment_.OnAttemptStarted(m.level.id);
}

void GameFlow::StartCountdown() {
  // A new serial makes a tick still waiting from an earlier countdown stale; otherwise two chains
  // would run and the time would fall twice as fast.
  ++countdownSerial_;
  countdownRunning_ = true;
  CountdownTick();
}

void GameFlow::StopCountdown() {
  ++countdownSerial_;
  countdownRunning_ = false;
}

// Lowers the limit, then books the next tick. A limit of 3 drops to 2 at once, to 1 after one
// second and to 0 after two; the tick at three seconds finds 0 and ends the level.
void GameFlow::CountdownTick() {
  GameModel& m = model_;
  if (m.currentLimit <= 0) {
    countdownRunning_ = false;
    CheckEndGame();
    return;
  }
  --m.currentLimit;
  RefreshLimitText();
  Schedule(FlowTimings::kCountdownTick, StepKind::CountdownTick, countdownSerial_);
}

void GameFlow::ApplyPenalty() {
  GameModel& m = model_;
  // Wrong taps during a running penalty add nothing to it.
  if (m.applyingPenalty || m.level.penalty <= 0) return;
  m.applyingPenalty = true;
  const bool timed = m.level.limitType == LimitType::Time;
  if (timed) StopCountdown();
  // On a time limit the restarted countdown takes one second immediately, and the extra 1 makes up
  // for it. With 30 left and a penalty of 5 the penalty stops at 26 and the countdown brings it to
  // 25; with moves it stops at 25 directly.
  penaltyEnd_ = m.currentLimit - m.level.penalty + (timed ? 1 : 0);
  ++penaltySerial_;
  PenaltyTick();
}

void GameFlow::PenaltyTick() {
  GameModel& m = model_;
  // "At or below the end" rather than "at the end": moves made while the penalty counts
  // down also lower the limit, and must not make the penalty run on to zero.
  if (m.currentLimit <= 0 || m.currentLimit <= penaltyEnd_) {
    // The clock was stopped while the penalty ran. If the limit is already 0, this restart leads
    // straight to the end check.
    if (m.level.limitType == LimitType::Time) StartCountdown();
    m.applyingPenalty = false;
    return;
  }
  --m.currentLimit;
  RefreshLimitText();
  Schedule(FlowTimings::kPenaltyStep, StepKind::PenaltyTick, penaltySerial_);
}

// --- Input ------------------------------------------------------------------------------

void GameFlow::HintDue() {
  // Restarting the idle time here spaces hints by the full hint time instead of showing one each
  // frame.
  model_.accTime = 0;
  if (!tiles_.HighlightRandomMatch()) {
    if (presenter_ != nullptr) presenter_->OpenPopup(kRegenPopup);
    // The popup stays up for this delay before the board is rebuilt. A level reset in between
    // makes the step stale.
    Schedule(FlowTimings::kRegenerateDelay, StepKind::Regenerate);
  }
}

void GameFlow::Press(TileEntity* hit, int cellHint) {
  GameModel& m = model_;
  if (!InputAccepted()) return;
  // An armed booster takes the whole press, so the same tap never also destroys a block.
  if (m.boosterMode) {
    PlaceArmedBooster(hit);
    return;
  }
  m.suggestedMatch = false;
  m.accTime = 0;
  // The list can still hold pieces that have left the board since the hint, so only active ones
  // are reset.
  if (view_ != nullptr)
    for (TileEntity* p : m.suggestedMatchBlocks)
      if (p->active) view_->TriggerAnimation(*p, "Reset");
  if (hit == nullptr || !hit->active || !hit->acceptsTaps) return;
  // The hint is used only if that cell still holds the piece; otherwise the board is searched.
  const int idx = cellHint >= 0 && m.tileEntities[cellHint] == hit ? cellHint : m.IndexOf(hit);
  // A piece under ice does not react to taps.
  if (idx < 0 || m.blockers[idx] != nullptr) return;
  if (hit->IsBooster())
    DestroyBoosterAt(idx);
  else
    DestroyBlockAt(idx);
}

void GameFlow::PlaceArmedBooster(TileEntity* hit) {
  GameModel& m = model_;
  if (hit != nullptr && hit->active && hit->acceptsTaps) {
    const int idx = m.IndexOf(hit);
    if (idx >= 0) {
      // Ice or an existing booster refuses the placement and leaves the mode on, so the player can
      // pick another cell. Nothing is taken from the stored count.
      if (m.blockers[idx] != nullptr || hit->IsBooster()) return;  // stays armed
      // The replaced piece goes back to the pool and its cell is emptied before the booster is
      // created there.
      pools_.Return(hit);
      m.tileEntities[idx] = nullptr;
      tiles_.CreateBooster(m.currentBoosterButton, idx);
      const std::string key =
          "num_boosters_" + std::to_string(static_cast<int>(m.currentBoosterButton));
      auto& prefs = platform::Prefs();
      const int stored = prefs.GetInt(key, 0);
      // A stored count may hold any value; the smallest int stays put rather than wrapping.
      const int amount = stored > std::numeric_limits<int>::min() ? stored - 1 : stored;
      prefs.SetInt(key, amount);
      if (view_ != nullptr) view_->UpdateBoosterButtonAmount(m.currentBoosterButton, amount);
    }
  }
  // Reached after a placement and also after a press that hit no usable piece; the latter disarms
  // without using up a booster.
  m.boosterMode = false;
  if (view_ != nullptr) view_->FadeOutBoosterOverlay();
}

void GameFlow::OnBoosterButtonPressed(BoosterType type) {
  // Boosters cannot be armed or bought while the end bonus is running.
  if (model_.currentlyAwardingBoosters) return;
  const int amount =
      platform::Prefs().GetInt("num_boosters_" + std::to_string(static_cast<int>(type)), 0);
  if (amount != 0) {
    EnableBoosterMode(type);
  } else if (presenter_ != nullptr) {
    presenter_->OpenBuyBoostersPopup(kBuyBoostersPopup, type);
  }
}

void GameFlow::EnableBoosterMode(BoosterType type) {
  model_.boosterMode = true;
  model_.currentBoosterButton = type;
  if (view_ != nullptr) view_->FadeInBoosterOverlay();
}

// --- Taps -------------------------------------------------------------------------------

void GameFlow::DestroyBlock(TileEntity* piece) {
  const int idx = model_.IndexOf(piece);
  if (idx >= 0) DestroyBlockAt(idx);
}

void GameFlow::DestroyBlockAt(int idx) {
  GameModel& m = model_;
  // Piece and position are read before anything is destroyed: the piece is needed for the
  // "NoMatches" animation and the position for the score text.
  TileEntity* piece = m.tileEntities[idx];
  const Vec2 pos = m.tilePositions[idx];
  // With nothing shown the group is found and destroyed in one pass where it can be.
  int score = 0;
  int groupSize = tiles_.DestroyGroupAtQuietly(idx, score);
  // A negative result means the one-pass route did not apply. The group is then collected into the
  // shared scratch list, which has to be reset first, and destroyed from there.
  if (groupSize < 0) {
    CellList& group = tiles_.GroupScratch();
    group.Reset(m.CellCount());
    tiles_.GetMatches(idx, group);
    groupSize = group.size();
    if (groupSize > 0) score = tiles_.DestroyGroup(group);
  }
  // A tap without a group costs no move, only the level's penalty if it has one. The board has not
  // changed, so no gravity is started.
  if (groupSize == 0) {
    if (view_ != nullptr) view_->TriggerAnimation(*piece, "NoMatches");
    if (view_ != nullptr) view_->PlaySound("CubePressError");
    ApplyPenalty();
    return;
  }
  if (view_ != nullptr) {
    char buffer[16];
    view_->ShowScoreText(IntText(buffer, score, true), pos);
    view_->GroupCleared(groupSize);
  }
  UpdateScore(score);
  // The group's size decides about a booster at the tapped cell. It is placed now, before the
  // settling step 0.1 s later.
  tiles_.CreateBooster(groupSize, idx);
  PerformMove(true);
  StartGravitySequence();
}

void GameFlow::DestroyBooster(TileEntity* piece) {
  const int idx = model_.IndexOf(piece);
  if (idx >= 0) DestroyBoosterAt(idx);
}

void GameFlow::DestroyBoosterAt(int idx) {
  GameModel& m = model_;
  const Vec2 pos = m.tilePositions[idx];
  const int cells = m.CellCount();
  // Both lists are members reused by each call, so they are reset to the current cell count first.
  blocksToDestroy_.Reset(cells);
  usedBoosters_.Reset(cells);
  // Targets are gathered through the whole chain of boosters first and destroyed together
  // afterwards, so one score covers them all. The last argument is false during the end bonus.
  tiles_.DestroyBoosterRecursive(idx, blocksToDestroy_, usedBoosters_,
                                 !m.currentlyAwardingBoosters);
  const int score = tiles_.DestroyBoosterTargets(blocksToDestroy_);
  if (view_ != nullptr) {
    char buffer[16];
    view_->ShowScoreText(IntText(buffer, score, true), pos);
  }
  UpdateScore(score);
  // In the end bonus this returns at once, so boosters fired there use up no moves.
  PerformMove(true);
  StartGravitySequence();
}

void GameFlow::UpdateScore(int score) {
  GameModel& m = model_;
  // The score stops at the largest int: a very long game never wraps it negative.
  m.gameState.score = static_cast<int>(std::min<std::int64_t>(
      static_cast<std::int64_t>(m.gameState.score) + score, std::numeric_limits<int>::max()));
  if (view_ != nullptr) {
    char buffer[16];
    view_->SetScoreText(IntText(buffer, m.gameState.score));
    view_->UpdateScoreBar(m.gameState.score);
  }
}

// With updateLimits false the goals display is refreshed without charging a move, as when
// collectables leave the board. Moves are counted on timed levels too, but lower the limit only on
// move levels.
void GameFlow::PerformMove(bool updateLimits) {
  GameModel& m = model_;
  if (m.currentlyAwardingBoosters) return;
  if (updateLimits) {
    ++movesCounted_;
    if (m.level.limitType == LimitType::Moves) {
      // The limit must stop at 0 exactly, because CheckEndGame tests for 0 and would miss a
      // negative value.
      m.currentLimit = std::max(0, m.currentLimit - 1);
      RefreshLimitText();
    }
  }
  if (view_ != nullptr) view_->UpdateGoals(m.gameState);
}

void GameFlow::StartGravitySequence() {
  // Sequences may overlap when the player taps quickly, so this is a count, not a flag; each
  // GravityCheck takes one off.
  ++pendingGravity_;
  Schedule(FlowTimings::kSettleDelay, StepKind::GravitySettle);
}

// --- End of level -----------------------------------------------------------------------

void GameFlow::CheckEndGame() {
  GameModel& m = model_;
  // Several gravity checks can be pending when the level ends, and this lets only the first one
  // act. It also keeps the bonus from ending the level again.
  if (m.currentlyAwardingBoosters || m.gameFinished) return;
  // Stays true for a level without goals, which is thus won at its first check.
  bool complete = true;
  for (const auto& goal : m.level.goals)
    if (!goal->IsComplete(m.gameState)) {
      complete = false;
      break;
    }
  // Running out and meeting the goals can coincide on the last move. The goals are asked first
  // below, so that counts as a win; the second EndGame call then changes nothing more.
  if (m.currentLimit == 0) EndGame();
  if (complete) {
    EndGame();
    won_ = true;
    environment_.OnAttemptWon(m.level.id);
    auto& prefs = platform::Prefs();
    // Only winning the player's current next level moves progress on. With 7 stored, winning level
    // 7 stores 8, while replaying level 3 leaves it alone.
    if (m.level.id == NextLevelPref()) {
      prefs.SetInt("next_level", m.level.id + 1);
      environment_.SetUnlockedNextLevel(true);
    } else {
      environment_.SetUnlockedNextLevel(false);
    }
    if (m.level.limitType == LimitType::Moves && m.level.awardBoostersWithRemainingMoves &&
        m.currentLimit >= 1)
      AwardBoosters();
    else
      Schedule(FlowTimings::kEndGamePopupDelay, StepKind::WinHandOver);
  } else if (m.gameFinished) {
    Schedule(FlowTimings::kEndGamePopupDelay, StepKind::LoseHandOver);
  }
}

void GameFlow::EndGame() {
  model_.gameFinished = true;
  // Clears the pass mark so that OpenWinPopup rates this result by its score.
  environment_.SetPassLevel(false);
  if (countdownRunning_) StopCountdown();
}

void GameFlow::WinHandOver() {
  winHandOverRan_ = true;
  // With cash-out the dollar popup comes first, and the win popup follows when that popup calls
  // OpenWinPopup.
  if (environment_.HaveCashOut())
    OpenDollarPopup();
  else
    OpenWinPopup();
}

void GameFlow::OpenDollarPopup() {
  // A level whose dollar is already finished goes straight to the win popup.
  if (environment_.IsDollarFinished(model_.level.id)) {
    OpenWinPopup();
    return;
  }
  if (presenter_ != nullptr) presenter_->OpenDollarPopup(kDollarPopup, kDollarReward);
}

// Saves the result as well as showing it, so stars and best score are stored even without a
// presenter.
void GameFlow::OpenWinPopup() {
  const GameModel& m = model_;
  auto& prefs = platform::Prefs();
  const int id = m.level.id;
  const int score = m.gameState.score;
  const std::string starsKey = "level_stars_" + std::to_string(id);
  const std::string scoreKey = "level_score_" + std::to_string(id);
  WinPopupSetup setup;
  const bool passLevel = environment_.IsPassLevel();
  if (passLevel) {
    setup.stars = 3;
    prefs.SetInt(starsKey, 3);
  } else {
    // Stored stars never go down. With 3 stored, a score that reaches only score2 shows 2 in the
    // popup but keeps the 3.
    const int stored = prefs.GetInt(starsKey, 0);
    if (score >= m.level.score3) {
      setup.stars = 3;
      prefs.SetInt(starsKey, 3);
    } else if (score >= m.level.score2) {
      setup.stars = 2;
      if (stored <= 2) prefs.SetInt(starsKey, 2);
    } else if (score >= m.level.score1) {
      setup.stars = 1;
      if (stored <= 1) prefs.SetInt(starsKey, 1);
    }
  }
  setup.level = id;
  // Only a better score replaces the stored one.
  if (prefs.GetInt(scoreKey, 0) < score) prefs.SetInt(scoreKey, score);
  setup.score = score;
  if (passLevel) {
    setup.coins = environment_.SkipLevelScore();
  } else {
    const int perCoin = environment_.ScoreForOneCoin();
    // One coin per full perCoin points, up to 500: a score of 1230 at 100 per coin gives 12. A
    // perCoin of 0 or less gives no coins and avoids a division by zero.
    setup.coins = perCoin > 0 ? std::clamp(score / perCoin, 0, kMaxWinCoins) : 0;
  }
  setup.rankLevel = id;
  setup.passLevel = passLevel;
  if (presenter_ != nullptr) presenter_->OpenWinPopup(kWinPopup, setup);
}

// Starts the bonus chain: award popup after 1 s, then 1.5 s later the placing, then the firing,
// then the win popup.
void GameFlow::AwardBoosters() { Schedule(FlowTimings::kBonusStartDelay, StepKind::BonusOpenPopup); }

void GameFlow::BonusPlace() {
  GameModel& m = model_;
  if (m.currentLimit <= 0) {
    BonusFire();
    return;
  }
  const int cells = m.CellCount();
  // Without this scan the random search below would never end on a board that has no suitable
  // cell.
  bool anyCell = false;
  for (const TileEntity* e : m.tileEntities)
    if (e == nullptr || IsColorBlock(e)) {
      anyCell = true;
      break;
    }
  // A board without an empty cell or a colour block has nowhere to put a booster; the
  // remaining moves are then used up without one.
  if (anyCell) {
    int idx;
    // Draws again until the cell is empty or holds a colour block. The null test comes first, so
    // IsColorBlock is asked only about real pieces.
    do {
      idx = random_.Range(0, cells);
    } while (m.tileEntities[idx] != nullptr && !IsColorBlock(m.tileEntities[idx]));
    if (m.tileEntities[idx] != nullptr) {
      pools_.Return(m.tileEntities[idx]);
      m.tileEntities[idx] = nullptr;
    }
    tiles_.CreateBooster(m.level.awardedBoosterType, idx);
    if (view_ != nullptr) view_->PlaySound("BoosterAward");
  }
  // Counted down even when nothing was placed, so the chain always reaches the firing.
  --m.currentLimit;
  RefreshLimitText();
  Schedule(FlowTimings::kBonusPlaceStep, StepKind::BonusPlace);
}

void GameFlow::BonusFire() {
  GameModel& m = model_;
  // Fires the booster with the lowest index and leaves the rest to the next step. Each step scans
  // from the start again, because chains and gravity change the board in between: settling comes
  // after 0.1 s, the next shot after 0.5 s.
  for (int i = 0; i < m.CellCount(); ++i) {
    if (IsBoosterBlock(m.tileEntities[i])) {
      DestroyBoosterAt(i);
      Schedule(FlowTimings::kBonusFireStep, StepKind::BonusFire);
      return;
    }
  }
  // No booster is left, so the bonus ends here.
  FinishWin();
}

void GameFlow::FinishWin() {
  environment_.SetPassLevel(false);
  winHandOverRan_ = true;
  if (environment_.HaveCashOut())
    OpenDollarPopup();
  else
    OpenWinPopup();
}

void GameFlow::Continue() {
  GameModel& m = model_;
  // Lets taps and end checks work again; the same attempt, board and score carry on.
  m.gameFinished = false;
  loseHandOverRan_ = false;
  if (m.level.limitType == LimitType::Moves) {
    // The extra moves replace the limit rather than adding to it.
    m.currentLimit = m.gameConfig.numExtraMoves;
    RefreshLimitText();
  } else {
    m.currentLimit = m.gameConfig.numExtraTime;
    // Also refreshes the display with its immediate first tick, so 15 extra seconds read 14 at
    // once.
    StartCountdown();
  }
}

void GameFlow::OnPassLevelAdsCallback() {
  won_ = true;
  environment_.OnAttemptWon(model_.level.id);
  // Must come before the popup, since OpenWinPopup reads it to give three stars and the skip coins
  // instead of rating the score.
  environment_.SetPassLevel(true);
  if (environment_.HaveCashOut())
    OpenDollarPopup();
  else
    OpenWinPopup();
  const int id = model_.level.id;
  const int next = id == kLastLevel ? 1 : id + 1;
  auto& prefs = platform::Prefs();
  // Progress only ever rises here: passing level 3 stores 4 unless a higher level is already
  // stored.
  if (prefs.GetInt("next_level", 0) < next) prefs.SetInt("next_level", next);
}

// --- Steps ------------------------------------------------------------------------------

void GameFlow::RunStep(const TimedStep& step) {
  // Drops steps scheduled before the last rebuild, which belong to a board that is gone.
  if (step.attempt != attempt_) return;
  switch (step.kind) {
    case StepKind::GravitySettle:
      tiles_.ApplyGravity();
      Schedule(FlowTimings::kCheckDelay, StepKind::GravityCheck);
      break;
    case StepKind::GravityCheck:
      --pendingGravity_;
      // Collectables that left the board open gaps, so another gravity round follows. The end
      // check below still runs now and does not wait for that round.
      if (tiles_.CheckForCollectables() > 0) {
        PerformMove(false);
        StartGravitySequence();
      }
      CheckEndGame();
      break;
    case StepKind::CountdownTick:
      // The serial rejects ticks of an earlier countdown, and the flag rejects those of one that
      // has stopped.
      if (step.serial == countdownSerial_ && countdownRunning_) CountdownTick();
      break;
    case StepKind::PenaltyTick:
      if (step.serial == penaltySerial_ && model_.applyingPenalty) PenaltyTick();
      break;
    case StepKind::WinHandOver:
      WinHandOver();
      break;
    case StepKind::LoseHandOver:
      loseHandOverRan_ = true;
      if (presenter_ != nullptr) presenter_->OpenLosePopup(kLosePopup);
      break;
    case StepKind::BonusOpenPopup:
      if (presenter_ != nullptr) presenter_->OpenPopup(kBoosterAwardPopup);
      Schedule(FlowTimings::kBonusPopupDelay, StepKind::BonusBegin);
      break;
    case StepKind::BonusBegin:
      // From here on PerformMove and CheckEndGame return early. Taps were already refused, because
      // the win had set gameFinished.
      model_.currentlyAwardingBoosters = true;
      BonusPlace();
      break;
    case StepKind::BonusPlace:
      BonusPlace();
      break;
    case StepKind::BonusFire:
      BonusFire();
      break;
    case StepKind::Regenerate:
      tiles_.RegenerateLevel();
      break;
  }
}

}  // namespace jollop::board
