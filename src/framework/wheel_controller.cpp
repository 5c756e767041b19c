/*
 * Draws the winning cell before anything moves, then turns the wheel so that a fixed number of
 * steps ends on it. Init does the drawing and sets the starting angle; StartRoll only plays the
 * result as tweens, with a second sequence for the pointer's ticks. Both draw on random_, and
 * ready_ lets StartRoll run only after an Init that succeeded. The starting angle is set in Init
 * alone, so call it before each roll.
 */
#include "framework/wheel_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "framework/audio/audio_manager.h"
#include "engine/core/node.h"
#include "platform/log.h"

namespace jollop::framework {

WheelRandom::WheelRandom() : engine_(std::random_device{}()) {}

std::int64_t WheelRandom::Below(std::int64_t n) {
  // The distribution needs its lower bound not above its upper one, so n of 1 or less is answered
  // here.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::int64_t>(0, n - 1)(engine_);
}

double WheelRandom::Between(double lo, double hi) {
  if (hi <= lo) return lo;
  // Closed at both ends, as a uniform pick of a real in a range.
  return std::uniform_real_distribution<double>(lo, std::nextafter(hi, hi + 1))(engine_);
}

void WheelController::DefaultTone(std::string_view tone) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayTone(tone);
}

bool WheelController::Init(const std::vector<std::int32_t>& chanceArray) {
  // Cleared first, so that a failed Init also bars a roll with the values of an earlier one.
  ready_ = false;
  std::vector<WheelControllerItem*> cells;
  node().GetComponentsInChildren<WheelControllerItem>(cells, /*includeInactive=*/true);
  std::size_t weights = chanceArray.size();
  if (weights > cells.size()) {
    platform::LogWarning("wheel: " + std::to_string(weights) + " weights for " + std::to_string(cells.size()) +
                         " cells; the extra weights are dropped");
    weights = cells.size();
  }
  for (std::size_t i = 0; i < weights; ++i) cells[i]->Init(static_cast<int>(i));

  // A weighted pick: the same chances as drawing one index from a list that holds each
  // index as many times as its weight, without building that list.
  std::int64_t total = 0;
  for (std::size_t i = 0; i < weights; ++i) total += std::max(chanceArray[i], 0);
  if (total <= 0 || cellCount <= 0) {
    platform::LogError("wheel: no cell can be hit (no weight above 0, or no cells)");
    return false;
  }
  // The draw lies in 0 to total - 1 and walks down the weights. With weights 2, 0, 3 the total is
  // 5: draws 0 and 1 hit cell 0, draws 2 to 4 hit cell 2, and a weight of 0 can't be hit.
  std::int64_t draw = random_->Below(total);
  hitIndex = 0;
  for (std::size_t i = 0; i < weights; ++i) {
    const std::int64_t w = std::max(chanceArray[i], 0);
    if (draw < w) {
      hitIndex = static_cast<int>(i);
      break;
    }
    draw -= w;
  }

  rollCount = static_cast<int>(std::ceil(random_->Between(rollRange.x, rollRange.y)));
  // Undoes in advance what the spin adds. With 12 cells (step -30), hit 3 and rollCount 40, the
  // start is -30 * (12 - 3 - 4) = -150; the spin adds -1200, and -1350 is the same angle as 90,
  // three cells on. Whole turns cancel only if cellCount divides 360.
  node().set_localRotation(static_cast<float>(Step() * (cellCount - hitIndex - rollCount % cellCount)));
  ready_ = true;
  return true;
}

bool WheelController::spinning() const {
  return (wheelSpin_ && wheelSpin_->active()) || (pointerSpin_ && pointerSpin_->active());
}

void WheelController::StopSpin() {
  if (wheelSpin_) wheelSpin_->Kill();
  if (pointerSpin_) pointerSpin_->Kill();
  wheelSpin_.reset();
  pointerSpin_.reset();
}

void WheelController::OnDestroy() { StopSpin(); }

void WheelController::StartRoll(std::function<void(int)> rollOver) {
  if (!ready_) {
    platform::LogError("wheel: StartRoll without a successful Init");
    return;
  }
  StopSpin();
  auto& tweens = host().tweens();
  const float total = static_cast<float>(Step() * rollCount);
  // Up to 14 degrees either way: the long phase ends off the mark by this much and the last phase
  // takes it back, so the three turns still add up to total.
  float jitter = static_cast<float>(random_->Below(15));
  if (random_->Below(2) == 0) jitter = -jitter;

  engine::Node& wheel = node();
  wheelSpin_ = tweens.MakeSequence();
  wheelSpin_->SetTarget(&wheel);
  wheelSpin_->Append(tweens.RotateBy(wheel, 0.15f * total, speedUpTime)->SetEase(engine::Ease::InBack).shared_from_this());
  wheelSpin_->Append(
      tweens.RotateBy(wheel, 0.85f * total - jitter, speedDownTime)->SetEase(engine::Ease::OutCubic).shared_from_this());
  // Copied, so a later Init can't change the index this spin reports.
  const int hit = hitIndex;
  wheelSpin_->Append(tweens.RotateBy(wheel, jitter, 0.5f)
                         ->OnComplete([rollOver = std::move(rollOver), hit] {
                           if (rollOver) rollOver(hit);
                         })
                         .shared_from_this());

  if (!wheelPointerNode || rollCount <= 0) return;
  engine::Node& pointer = *wheelPointerNode;
  const float sign = wheelPointerDown ? 1.0f : -1.0f;
  // For a rollCount of 42 this gives ceil(6.3) = 7 kicks and leaves 35 ticks, each 7 s / 42 long
  // by default. The check above keeps the division from meeting 0.
  const int kicks = static_cast<int>(std::ceil(static_cast<float>(rollCount) * 0.15f));
  const float tick = (speedUpTime + speedDownTime) / static_cast<float>(rollCount);
  pointerSpin_ = tweens.MakeSequence();
  pointerSpin_->SetTarget(&pointer);
  pointerSpin_->Append(tweens.PunchRotation(pointer, -sign * wheelPointerStartAngle, 1, 10, 1));
  auto ding = [this] {
    if (playTone) playTone(kTickTone);
  };
  auto ticks = [&](int count) {
    for (int i = 0; i < count; ++i)
      pointerSpin_->Append(
          tweens.PunchRotation(pointer, sign * wheelPointerAngle, tick, 0, 1)->OnComplete(ding).shared_from_this());
  };
  // The wind-up's ticks, then the rest: one tick per cell of the spin in all.
  ticks(kicks);
  ticks(rollCount - kicks);
  pointerSpin_->SetEase(engine::Ease::OutCubic);
}

}  // namespace jollop::framework
