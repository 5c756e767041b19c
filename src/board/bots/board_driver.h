#pragma once
// Runs a board without any scene: a virtual clock that fires the flow's timed steps at their
// times, runs the idle-hint timer, and stands in for the popups the flow opens (the goals
// popup closes itself after 2.4 s and starts play, the booster-award notice after 1.5 s,
// the regeneration notice after 3 s; the win, dollar and lose popups stay open). Used by
// the simulator, the benchmarks and the tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/rules/board_environment.h"
#include "board/rules/board_presenter.h"
#include "board/rules/game_flow.h"

namespace jollop::board {

class BoardDriver final : public StepScheduler, private BoardPresenter {
  // The flow sends its popup operations here and every other presentation operation
  // straight to the optional presenter.
 public:
  static constexpr double kGoalsPopupTime = 2.4;
  static constexpr double kBoosterAwardPopupTime = 1.5;
  static constexpr double kRegenPopupTime = 3.0;

  // `presenter` (optional, not owned) sees every presentation call; `environment`
  // (optional, not owned) replaces the built-in default.
  BoardDriver(Level level, GameConfiguration config, std::uint64_t seed,
              BoardPresenter* presenter = nullptr, BoardEnvironment* environment = nullptr);
  ~BoardDriver() override;

  // Builds the board and opens the goals popup (play starts 2.4 s later).
  void Start();
  // Advances the virtual clock, running due steps in time order and the hint timer.
  void Advance(double seconds);
  // Taps the cell at column x, row y (false when it is off the board).
  bool Tap(int x, int y);
  void TapIndex(int idx) { flow_.PressCell(idx); }

  double Now() const { return now_; }
  bool Won() const { return flow_.WinHandOverRan(); }
  bool Lost() const { return flow_.LoseHandOverRan(); }
  bool PopupOpen() const { return !popups_.empty(); }
  // How often a stuck board has been regenerated (the regeneration notice opened).
  int Regenerations() const { return regenerations_; }
  const std::vector<std::string>& OpenPopups() const { return popups_; }
  // Closes the topmost popup (as its close button would).
  void ClosePopup();

  GameFlow& flow() { return flow_; }
  GameModel& model() { return model_; }
  Random& random() { return random_; }
  BoardEnvironment& environment() { return *environment_; }

  void After(double seconds, TimedStep step) override;

 private:
  enum class EventKind : std::uint8_t { FlowStep, CloseGoalsPopup, ClosePopup };
  // The step's fields are kept one by one rather than as a TimedStep: the step arrives in
  // registers, and copying it whole into the event made the copy read back across two
  // partial stores, which stalls. For the same reason the attempt and the serial share
  // one word (the attempt in the low half), written and read whole: the compiler reads
  // the two neighbouring fields with one load, which must not follow two narrower stores
  // of an event pushed a moment before.
  struct Event {
    double time;
    std::uint64_t attemptAndSerial;
    std::uint32_t popupSerial;
    StepKind stepKind;
    EventKind kind;
  };
  static std::uint64_t AttemptAndSerial(std::uint32_t attempt, std::uint32_t serial) {
    return static_cast<std::uint64_t>(serial) << 32 | attempt;
  }
  // The flow's InputAccepted, with the popups read from this driver directly.
  bool InputAccepted() const {
    return model_.gameStarted && !model_.gameFinished && !model_.currentlyAwardingBoosters &&
           popups_.empty();
  }
  void Push(double delay, EventKind kind, StepKind stepKind, std::uint32_t attempt,
            std::uint32_t serial, std::uint32_t popupSerial);
  void RunEvent(EventKind kind, const TimedStep& step, std::uint32_t popupSerial);
  void OpenNamed(std::string_view path);
  void CloseNamed(std::uint32_t serial);

  // BoardPresenter: the popup operations, tracked here and forwarded.
  bool IsPopupOpen() override;
  void OpenLevelGoalsPopup(std::string_view path,
                           const std::vector<std::shared_ptr<const Goal>>& goals) override;
  void OpenWinPopup(std::string_view path, const WinPopupSetup& setup) override;
  void OpenDollarPopup(std::string_view path, float amount) override;
  void OpenLosePopup(std::string_view path) override;
  void OpenBuyBoostersPopup(std::string_view path, BoosterType t) override;
  void OpenPopup(std::string_view path) override;

  BoardPresenter* inner_;
  std::unique_ptr<BoardEnvironment> ownEnvironment_;
  BoardEnvironment* environment_;
  Random random_;
  GameModel model_;
  GamePools pools_;
  GameFlow flow_;
  Level pendingLevel_;
  GameConfiguration pendingConfig_;
  bool begun_ = false;

  double now_ = 0;
  std::vector<Event> queue_;  // sorted by time, latest first; same time: pushed last first
  std::vector<std::string> popups_;
  std::vector<std::uint32_t> popupSerials_;
  std::uint32_t nextPopupSerial_ = 1;
  int regenerations_ = 0;
};

}  // namespace jollop::board
