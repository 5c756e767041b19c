/*
 * Fits objects to the screen's shape from its size, the UI root's scaler settings and a
 * process-wide notch flag. Each adapter acts once, in OnCreate or OnStart, and doesn't follow
 * later size changes. BgScaler reads the match value that ScreenAdaptation writes, so that write
 * has to come first.
 */
#include "framework/widgets/screen_fit.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/ui.h"

namespace jollop::framework {
namespace {
bool g_notch = false;
engine::InstanceReset g_reset([] { g_notch = false; });

// The scaling settings of the UI root above (or on) a node.
const engine::CanvasScaler* RootScaler(const engine::Node& n) {
  // The walk goes on to the top without stopping, so the outermost scaler wins.
  const engine::CanvasScaler* found = nullptr;
  for (const engine::Node* p = &n; p; p = p->parent())
    if (auto* s = p->GetComponent<engine::CanvasScaler>()) found = s;
  return found;
}
}  // namespace

void BgScaler::OnStart() {
  const engine::CanvasScaler* scaler = RootScaler(node());
  if (!scaler) return;
  float w = scaler->referenceResolution.x, h = scaler->referenceResolution.y;
  const float sw = static_cast<float>(host().screenWidth()), sh = static_cast<float>(host().screenHeight());
  if (scaler->matchWidthOrHeight <= 0 && sw > 0) {
    // Matching by width keeps the reference width and derives the height: a 720 x 1280 reference
    // on a 1080 x 2400 screen gives 720 x 1600.
    h = w * sh / sw;
  } else if (scaler->matchWidthOrHeight >= 1 && sh > 0) {
    w = h * sw / sh;
  } else if (sw > 0 && sh > 0) {
    // A match between width and height: the UI root is the screen divided by its scale
    // factor, wider or taller than the reference; the object covers that.
    const float factor = scaler->ScaleFactor(host().screenWidth(), host().screenHeight());
    w = sw / factor;
    h = sh / factor;
  }
  const engine::Vec2 own = node().hasRect() ? node().RectSize() : engine::Vec2{0, 0};
  const float sx = own.x != 0 ? w / own.x : 0;
  const float sy = own.y != 0 ? h / own.y : 0;
  // The larger ratio covers both axes, and the other axis may overhang. An object of 720 x 1280
  // under a 720 x 1600 root gets max(1, 1.25) = 1.25. A side of 0 counts as ratio 0 and leaves the
  // choice to the other.
  const float s = std::max(sx, sy);
  node().set_localScale({s, s, 1});
}

float AutoScaler::ScaleFor(float aspect, float thin, float middle, float fat) {
  // Both limits belong to the middle: 1080 / 1920 = 0.5625 gives middle, 1080 / 2400 = 0.45 gives
  // thin.
  if (aspect < 0.5f) return thin;
  if (aspect > 0.7f) return fat;
  return middle;
}

void AutoScaler::OnStart() {
  const float aspect = host().screenHeight() > 0
                           ? static_cast<float>(host().screenWidth()) / static_cast<float>(host().screenHeight())
                           : 0.0f;
  const float s = ScaleFor(aspect, thin, middle, fat);
  node().set_localScale({s, s, s});
}

void ScreenAdaptation::OnCreate() {
  auto* scaler = node().GetComponent<engine::CanvasScaler>();
  if (!scaler || host().screenHeight() <= 0 || scaler->referenceResolution.y <= 0) return;
  const float screen = static_cast<float>(host().screenWidth()) / static_cast<float>(host().screenHeight());
  const float reference = scaler->referenceResolution.x / scaler->referenceResolution.y;
  scaler->matchWidthOrHeight = screen < reference ? thin : screen > reference ? fat : middle;
  // Fitted after the match is set, so that the new value is there for it.
  if (auto* canvas = node().GetComponent<engine::Canvas>()) canvas->Fit(host().screenWidth(), host().screenHeight());
}

bool& ScreenAutoAdaptation::hasNotch() { return g_notch; }

void ScreenAutoAdaptation::OnStart() {
  if (!g_notch || !top) return;
  // Added to the present position, so a second run would shift the bar again.
  top->rect().anchoredPosition.y += isUp ? -100.0f : 60.0f;
}

}  // namespace jollop::framework
