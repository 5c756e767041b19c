#pragma once
// Texts that fit their box and the frames-per-second overlay.
#include <string>

#include "engine/core/component.h"
#include "engine/ui.h"

namespace jollop::framework {

// A text whose writes shrink (or grow) the font to fit its box, within the resize limits.
// The preferred size of a text comes from the front-end's measure (an estimate without one).
class BestFitBitmapFontText : public engine::CloneableComponent<BestFitBitmapFontText> {
 public:
  float minResizeSize = 10;
  float maxResizeSize = 120;

  void SetText(const std::string& text);
  // Preferred width and height of a text at a font size.
  using Measure = std::function<engine::Vec2(const std::string& text, float fontSize)>;
  static void SetMeasure(Measure measure);
  static engine::Vec2 PreferredSize(const std::string& text, float fontSize);

 protected:
  void OnStart() override;
};

// The frames-per-second label: "fps: " and the rate of the last whole second, in a 100 x 100
// box at (50, 32) from the screen's upper-left corner.
class ShowFPS : public engine::Component {
 public:
  static int fps();
  engine::Text* label = nullptr;
  // Wall-clock milliseconds; the system's steady clock unless replaced.
  using Clock = std::function<double()>;
  static void SetClock(Clock clock);

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  int frames_ = 0;
  double since_ = 0;
};

}  // namespace jollop::framework
