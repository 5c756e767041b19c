/*
 * Picks a font size by measuring the text at its present size and scaling by the tighter side of
 * the box, and counts frames into a rate shared by the whole process. The measure and the clock
 * are replaceable functions with built-in fallbacks; the instance reset clears the rate but leaves
 * both installed.
 */
#include "framework/widgets/best_fit_text.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/render/text_fit.h"

namespace jollop::framework {
namespace {
BestFitBitmapFontText::Measure& TheMeasure() {
  static BestFitBitmapFontText::Measure measure;
  return measure;
}
ShowFPS::Clock& TheClock() {
  static ShowFPS::Clock clock;
  return clock;
}
int g_fps = 0;
engine::InstanceReset g_reset([] { g_fps = 0; });

double NowMs() {
  if (TheClock()) return TheClock()();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void BestFitBitmapFontText::SetMeasure(Measure measure) { TheMeasure() = std::move(measure); }

engine::Vec2 BestFitBitmapFontText::PreferredSize(const std::string& text, float fontSize) {
  if (TheMeasure()) return TheMeasure()(text, fontSize);
  return engine::EstimateTextSize(text, fontSize);
}

void BestFitBitmapFontText::OnStart() {
  if (auto* t = node().GetComponent<engine::Text>()) SetText(t->text);
}

void BestFitBitmapFontText::SetText(const std::string& text) {
  auto* t = node().GetComponent<engine::Text>();
  if (!t) return;
  t->text = text;
  const engine::Vec2 box = node().RectSize();
  const engine::Vec2 preferred = PreferredSize(text, t->fontSize);
  // Guards the divisions below; such a text keeps its font size.
  if (preferred.x <= 0 || preferred.y <= 0) return;
  // A 200 x 50 box and a preferred 400 x 40 at size 40 give min(0.5, 1.25), so size 20. The cast
  // drops fractions rather than rounding up past the box.
  const float scale = std::min(box.x / preferred.x, box.y / preferred.y);
  t->fontSize = static_cast<float>(static_cast<int>(std::clamp(scale * t->fontSize, minResizeSize, maxResizeSize)));
}

int ShowFPS::fps() { return g_fps; }
void ShowFPS::SetClock(Clock clock) { TheClock() = std::move(clock); }

void ShowFPS::OnCreate() { since_ = NowMs(); }

void ShowFPS::OnUpdate() {
  ++frames_;
  const double now = NowMs();
  const double elapsed = now - since_;
  if (elapsed >= 1000) {
    // Divides by the time really elapsed: 61 frames in 1016 ms give 60.
    g_fps = static_cast<int>(frames_ / (elapsed / 1000));
    frames_ = 0;
    since_ = now;
  }
  if (label) label->text = "fps: " + std::to_string(g_fps);
}

}  // namespace jollop::framework
