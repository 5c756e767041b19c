#pragma once
// Frame time as the game sees it. The host advances it once per frame.
#include <cstdint>

namespace jollop::engine {

class Time {
 public:
  float deltaTime() const { return static_cast<float>(delta_); }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  double time() const { return time_; }                  // scaled seconds since start
  double unscaledTime() const { return unscaledTime_; }  // real seconds since start
  float timeScale() const { return scale_; }
  void set_timeScale(float s) { scale_ = s < 0 ? 0 : s; }
  std::uint64_t frameCount() const { return frame_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void set_targetFrameRate(int fps) { targetFrameRate_ = fps; }

  void Advance(double unscaledDelta) {
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * scale_;
    time_ += delta_;
    unscaledTime_ += unscaledDelta;
    ++frame_;
  }

 private:
  double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0;
  float scale_ = 1;
  std::uint64_t frame_ = 0;
  int targetFrameRate_ = 60;
};

}  // namespace jollop::engine
