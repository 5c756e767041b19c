/*
 * Builds a tilted, tinted strip as a child of the image at start, then runs an endless routine
 * that tweens its offset from startOffset to endOffset. Place is the one path for a new offset,
 * keeping the material's value and the strip's position in step.
 */
#include "framework/widgets/flow_light.h"

#include "engine/core/host.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"

namespace jollop::framework {

void FlowLight::OnStart() {
  material_.shader = kShader;
  material_.flowlightColor = lightColor;
  material_.floats = {{"_Lengthlitandlar", lengthlitandlar}, {"_MoveSpeed", 1}, {"_Power", power},
                      {"_LargeWidth", 0.005f}, {"_LittleWidth", 0.001f}, {"_SkewRadio", skew},
                      {"_MoveTime", 1}, {"_WidthRate", widthRate}, {"_XOffset", startOffset}};
  if (!node().GetComponent<engine::RectMask>()) node().AddComponent<engine::RectMask>();
  const engine::Vec2 size = node().RectSize();
  // With the default widthRate of 8 the strip is a quarter of the image wide; the extra height
  // helps its tilted ends stay outside the clip.
  engine::Node& band = engine::CreateUINode(node(), "FlowLightBand", {size.x / widthRate * 2, size.y * 1.6f});
  auto& image = band.AddComponent<engine::Image>();
  image.color = {lightColor.r, lightColor.g, lightColor.b, power};
  image.raycastTarget = false;
  band.set_localRotation(-skew * 40);
  band_ = &band;
  Place(startOffset);
  StartRoutine(Loop());
}

void FlowLight::Place(float offset) {
  material_.floats["_XOffset"] = offset;
  if (!band_) return;
  const engine::Vec2 size = node().RectSize();
  // Offset 0.5 gives x = 0, and offsets 0 and 1 give half a width to either side.
  band_->rect().anchoredPosition = {(offset - 0.5f) * size.x, 0};
}

engine::Routine FlowLight::Loop() {
  co_await engine::Wait(startDelay);
  for (;;) {
    ++sweeps_;
    host().tweens().Float(startOffset, endOffset, duration, [this](float v) { Place(v); })->SetTarget(&node());
    // Waits out the tween as well as the pause, so sweeps follow one another without overlapping.
    co_await engine::Wait(duration + interval);
  }
}

}  // namespace jollop::framework
