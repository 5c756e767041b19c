/*
 * Draws the score as a fill and three star markers, both placed by percentages of the third
 * threshold. Create builds the nodes, Fill stores the thresholds and resets the markers, and
 * UpdateProgressBar then moves the fill and lights stars. Lit stars stay lit until the next Fill,
 * even if a lower score is passed in.
 */
#include "board/hud/progress_bar.h"

#include <algorithm>

#include "engine/anim/animation.h"

namespace jollop::board {

void ProgressStar::OnCreate() {
  if (image && !on_) image->sprite = offSprite;
}

void ProgressStar::Activate() {
  // Scores are reported repeatedly, so a star that is already lit must not restart its animation.
  if (on_) return;
  on_ = true;
  if (image) image->sprite = onSprite;
  if (auto* a = node().GetComponent<engine::Animator>()) a->SetTrigger("Activate");
}

void ProgressStar::Deactivate() {
  on_ = false;
  if (image) image->sprite = offSprite;
}

ProgressBar& ProgressBar::Create(engine::Node& parent, engine::Vec2 size) {
  engine::Node& bar = engine::CreateUINode(parent, "ProgressBar", size);
  auto& back = bar.AddComponent<engine::Image>();
  back.sprite = "UI/BarBack";
  back.raycastTarget = false;
  engine::Node& fillNode = engine::CreateUINode(bar, "Fill");
  fillNode.StretchToParent();
  auto& fill = fillNode.AddComponent<engine::Image>();
  fill.sprite = "UI/BarFill";
  fill.filled = true;
  fill.fillAmount = 0;
  fill.raycastTarget = false;
  auto& pb = bar.AddComponent<ProgressBar>();
  pb.progressBar = &fill;
  for (int i = 0; i < 3; ++i) {
    engine::Node& s = engine::CreateUINode(bar, "Star" + std::to_string(i + 1), {size.y * 1.2f, size.y * 1.2f});
    // Anchored to the middle of the bar's left edge, so the x set in UpdateProgressBar counts from
    // there.
    s.rect().anchorMin = s.rect().anchorMax = {0, 0.5f};
    auto& img = s.AddComponent<engine::Image>();
    img.raycastTarget = false;
    img.sprite = "UI/StarEmpty";
    auto& a = s.AddComponent<engine::Animator>();
    a.stateLengths = {{"Activate", 0.4f}};
    auto& star = s.AddComponent<ProgressStar>();
    star.image = &img;
    pb.stars[static_cast<std::size_t>(i)] = &star;
  }
  return pb;
}

int ProgressBar::Percent(int threshold) const {
  // Without a third threshold the bar counts as full, which also avoids a division by zero.
  if (star3 <= 0) return 100;
  // Widened before multiplying so that large scores do not overflow; the division drops fractions,
  // so 1000 of 3000 gives 33.
  return static_cast<int>(static_cast<long long>(threshold) * 100 / star3);
}

void ProgressBar::Fill(int score1, int score2, int score3) {
  if (progressBar) progressBar->fillAmount = 0;
  star1 = score1;
  star2 = score2;
  star3 = score3;
  // A rebuild starts the markers dark again.
  for (ProgressStar* s : stars)
    if (s) s->Deactivate();
  // Places the markers for the new thresholds; a threshold of 0 lights its star at once.
  UpdateProgressBar(0);
}

void ProgressBar::UpdateProgressBar(int score) {
  const int pct = std::min(100, std::max(0, Percent(score)));
  if (progressBar) progressBar->fillAmount = static_cast<float>(pct) / 100.0f;
  const int thresholds[3] = {star1, star2, star3};
  const float width = node().RectSize().x;
  for (int i = 0; i < 3; ++i) {
    ProgressStar* s = stars[static_cast<std::size_t>(i)];
    if (!s) continue;
    if (thresholds[i] <= score) s->Activate();
    // On a bar 400 wide, a threshold at 33 % lands at 132 - 10 = 122. Thresholds above the third
    // are held at the right end.
    const float x = width * static_cast<float>(std::min(100, Percent(thresholds[i]))) / 100.0f - kMarkerOffset;
    s->node().rect().anchoredPosition = {x, 0};
  }
}

}  // namespace jollop::board
