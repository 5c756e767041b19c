#pragma once
// The lucky wheel: picks a weighted random cell and spins the wheel onto it in 7.5 s
// (a short wind-up, a long ease-out, a small settle), while an optional pointer ticks
// "wheel_ding" as cells go past. The component sits on the wheel's own node; its cells are
// child objects with a WheelControllerItem each.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/anim/tween.h"

namespace jollop::framework {

// One cell of the wheel; Init sets up its look for its index (the base does nothing).
class WheelControllerItem : public engine::Component {
 public:
  virtual void Init(int index) { (void)index; }
};

// The wheel's source of chance; the default draws from a seeded std::mt19937.
class WheelRandom {
 public:
  WheelRandom();
  explicit WheelRandom(std::uint32_t seed) : engine_(seed) {}
  virtual ~WheelRandom() = default;
  // A uniform integer in [0, n), n > 0.
  virtual std::int64_t Below(std::int64_t n);
  // A uniform real in [lo, hi].
  virtual double Between(double lo, double hi);

 private:
  std::mt19937_64 engine_;
};

class WheelController : public engine::Component {
 public:
  static constexpr std::string_view kTickTone = "wheel_ding";

  int cellCount = 12;
  engine::Vec3 rollRange{36, 48, 0};  // x and y bound the cells passed in one spin
  float speedUpTime = 1;
  float speedDownTime = 6;
  engine::Node* wheelPointerNode = nullptr;
  bool wheelPointerDown = true;
  float wheelPointerStartAngle = 30;
  float wheelPointerAngle = 20;
  int rollCount = 0;
  int hitIndex = 0;

  // Plays a tone by name; the framework's audio manager's PlayTone unless replaced.
  std::function<void(std::string_view)> playTone = DefaultTone;

  // Sets up the cells for one weight each (negative weights count as 0; weights beyond
  // the cells found are dropped with a warning), picks the hit cell by weight and the roll
  // count, and turns the wheel so that a spin of rollCount cells ends on the hit cell.
  // False, logged, when no cell can be hit (no weights, all 0, or a wheel without cells).
  bool Init(const std::vector<std::int32_t>& chanceArray);
  // Spins by rollCount cells; `rollOver` gets hitIndex when the wheel stops. A spin in
  // progress is stopped first. Without a successful Init nothing happens (logged).
  void StartRoll(std::function<void(int)> rollOver);

  // The angle step per cell, -360 / cellCount in whole degrees.
  int Step() const { return cellCount > 0 ? -360 / cellCount : 0; }
  bool spinning() const;
  void SetRandom(std::shared_ptr<WheelRandom> random) { random_ = std::move(random); }

 protected:
  void OnDestroy() override;

 private:
  static void DefaultTone(std::string_view tone);
  void StopSpin();

  std::shared_ptr<WheelRandom> random_ = std::make_shared<WheelRandom>();
  std::shared_ptr<engine::Sequence> wheelSpin_;
  std::shared_ptr<engine::Sequence> pointerSpin_;
  bool ready_ = false;
};

}  // namespace jollop::framework
