#pragma once
// The HUD's score bar: a fill that moves in steps of 1 % of the three-star score, and three
// star markers placed at their thresholds that light up once the score reaches them.
#include <array>
#include <string>

#include "engine/core/component.h"
#include "engine/ui.h"

namespace jollop::board {

class ProgressStar : public engine::Component {
 public:
  engine::Image* image = nullptr;
  std::string offSprite = "UI/StarEmpty";
  std::string onSprite = "UI/StarFilled";
  void Activate();
  void Deactivate();
  bool active() const { return on_; }

 protected:
  void OnCreate() override;

 private:
  bool on_ = false;
};

class ProgressBar : public engine::Component {
 public:
  static constexpr float kMarkerOffset = 10;  // markers sit this far left of their threshold

  engine::Image* progressBar = nullptr;  // the fill
  std::array<ProgressStar*, 3> stars{};
  int star1 = 0, star2 = 0, star3 = 0;

  // Empties the bar, stores the thresholds and places the markers.
  void Fill(int score1, int score2, int score3);
  void UpdateProgressBar(int score);
  float fill() const { return progressBar ? progressBar->fillAmount : 0; }

  // A bar node of the given size under `parent`, with its fill and markers.
  static ProgressBar& Create(engine::Node& parent, engine::Vec2 size);

 private:
  int Percent(int threshold) const;
};

}  // namespace jollop::board
