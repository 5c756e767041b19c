#include "board/bots/board_driver.h"

#include <algorithm>

namespace jollop::board {

namespace {
constexpr double kEpsilon = 1e-9;
}  // namespace

BoardDriver::BoardDriver(Level level, GameConfiguration config, std::uint64_t seed,
                         BoardPresenter* presenter, BoardEnvironment* environment)
    : inner_(presenter),
      ownEnvironment_(environment == nullptr ? std::make_unique<BoardEnvironment>() : nullptr),
      environment_(environment == nullptr ? ownEnvironment_.get() : environment),
      random_(seed),
      pools_(presenter),
      flow_(model_, pools_, random_, *this, *environment_, static_cast<BoardPresenter*>(this),
            presenter),
      pendingLevel_(std::move(level)),
      pendingConfig_(std::move(config)) {
  queue_.reserve(256);
}

BoardDriver::~BoardDriver() = default;

void BoardDriver::Start() {
  if (!begun_) {
    begun_ = true;
    flow_.Begin(std::move(pendingLevel_), std::move(pendingConfig_));
    flow_.CreateBgTiles();
    flow_.SetPurchasableBoostersData();
  } else {
    flow_.ResetLevelData();
  }
}

void BoardDriver::Push(double delay, EventKind kind, StepKind stepKind, std::uint32_t attempt,
                       std::uint32_t serial, std::uint32_t popupSerial) {
  // The queue is kept sorted latest first, so the next event is at the back. Few events are
  // pending at once and most new ones are the latest, so the insertion point is found near
  // the front after a short scan from the back. Events due at the same time run in the
  // order they were pushed, so the new one goes before every event that is not later.
  const Event e{now_ + delay, AttemptAndSerial(attempt, serial), popupSerial, stepKind, kind};
  auto it = queue_.end();
  while (it != queue_.begin() && !(e.time < (it - 1)->time)) --it;
  if (it == queue_.end())
    queue_.push_back(e);
  else
    queue_.insert(it, e);
}

// Not a tail call: the WebAssembly build (tail calls on, -O2 and up) otherwise passes Push a
// step that lives in this call's frame after the frame is gone, and the driver's games never
// settle there.
#if defined(__clang__)
[[clang::disable_tail_calls]]
#endif
void BoardDriver::After(double seconds, TimedStep step) {
  Push(seconds, EventKind::FlowStep, step.kind, step.attempt, step.serial, 0);
}

void BoardDriver::Advance(double seconds) {
  const double end = now_ + seconds;
  while (true) {
    double next = end;
    if (!queue_.empty() && queue_.back().time < next) next = queue_.back().time;
    // Split the interval where the idle hint falls due, so it fires on time. The flow's
    // popups are this driver's, so whether it takes input is worked out here without
    // asking through the presenter interface.
    const bool hintRuns = InputAccepted() && !model_.boosterMode;
    if (hintRuns) {
      const double toHint = std::max(static_cast<double>(FlowTimings::kHintIdleTime - model_.accTime), 1e-4);
      if (now_ + toHint < next) next = now_ + toHint;
    }
    if (next > now_) {
      const double dt = next - now_;
      now_ = next;
      // Nothing has changed since the test above, so the flow's Update would find the same.
      if (hintRuns) flow_.RunHintTimer(static_cast<float>(dt));
    }
    bool ran = false;
    while (!queue_.empty() && queue_.back().time <= now_ + kEpsilon) {
      // Field by field: the event was most often pushed a moment ago, one field at a time,
      // and a copy of the whole would read it back across those stores, which stalls.
      const Event& due = queue_.back();
      const EventKind kind = due.kind;
      const std::uint64_t ids = due.attemptAndSerial;
      const TimedStep step{due.stepKind, static_cast<std::uint32_t>(ids), static_cast<std::uint32_t>(ids >> 32)};
      const std::uint32_t popupSerial = due.popupSerial;
      queue_.pop_back();
      RunEvent(kind, step, popupSerial);
      ran = true;
    }
    if (!ran && now_ >= end - kEpsilon) break;
  }
  now_ = std::max(now_, end);
}

void BoardDriver::RunEvent(EventKind kind, const TimedStep& step, std::uint32_t popupSerial) {
  switch (kind) {
    case EventKind::FlowStep:
      flow_.RunStep(step);
      break;
    case EventKind::CloseGoalsPopup: {
      const bool wasOpen =
          std::find(popupSerials_.begin(), popupSerials_.end(), popupSerial) != popupSerials_.end();
      CloseNamed(popupSerial);
      if (wasOpen) flow_.StartGame();
      break;
    }
    case EventKind::ClosePopup:
      CloseNamed(popupSerial);
      break;
  }
}

bool BoardDriver::Tap(int x, int y) {
  if (!model_.IsValidTileEntity(x, y)) return false;
  flow_.PressCell(model_.Index(x, y));
  return true;
}

void BoardDriver::OpenNamed(std::string_view path) {
  popups_.emplace_back(path);
  popupSerials_.push_back(nextPopupSerial_++);
}

void BoardDriver::CloseNamed(std::uint32_t serial) {
  const auto it = std::find(popupSerials_.begin(), popupSerials_.end(), serial);
  if (it == popupSerials_.end()) return;
  popups_.erase(popups_.begin() + (it - popupSerials_.begin()));
  popupSerials_.erase(it);
}

void BoardDriver::ClosePopup() {
  if (popups_.empty()) return;
  popups_.pop_back();
  popupSerials_.pop_back();
}

// --- Popups ---------------------------------------------------------------

bool BoardDriver::IsPopupOpen() { return !popups_.empty(); }

void BoardDriver::OpenLevelGoalsPopup(std::string_view path,
                                      const std::vector<std::shared_ptr<const Goal>>& goals) {
  OpenNamed(path);
  Push(kGoalsPopupTime, EventKind::CloseGoalsPopup, {}, 0, 0, popupSerials_.back());
  if (inner_) inner_->OpenLevelGoalsPopup(path, goals);
}
void BoardDriver::OpenWinPopup(std::string_view path, const WinPopupSetup& setup) {
  OpenNamed(path);
  if (inner_) inner_->OpenWinPopup(path, setup);
}
void BoardDriver::OpenDollarPopup(std::string_view path, float amount) {
  OpenNamed(path);
  if (inner_) inner_->OpenDollarPopup(path, amount);
}
void BoardDriver::OpenLosePopup(std::string_view path) {
  OpenNamed(path);
  if (inner_) inner_->OpenLosePopup(path);
}
void BoardDriver::OpenBuyBoostersPopup(std::string_view path, BoosterType t) {
  OpenNamed(path);
  if (inner_) inner_->OpenBuyBoostersPopup(path, t);
}
void BoardDriver::OpenPopup(std::string_view path) {
  OpenNamed(path);
  if (path == "Popups/BoosterAwardPopup")
    Push(kBoosterAwardPopupTime, EventKind::ClosePopup, {}, 0, 0, popupSerials_.back());
  else if (path == "Popups/RegenLevelPopup") {
    ++regenerations_;
    Push(kRegenPopupTime, EventKind::ClosePopup, {}, 0, 0, popupSerials_.back());
  }
  if (inner_) inner_->OpenPopup(path);
}

}  // namespace jollop::board
