#include "framework/scroll/loop_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "engine/ui.h"

namespace jollop::framework {

void LoopScrollView::Init(int totalCount) {
  scroll_ = node().GetComponent<engine::ScrollRect>();
  content_ = scroll_ ? scroll_->content : nullptr;
  if (!content_ || !itemTemplate) return;
  totalCount_ = std::max(totalCount, 0);
  cellSize_ = itemSize + spaceing;
  const int per = std::max(itemCountPerUnit, 1);
  const engine::Vec2 view = node().RectSize();
  const int lines = (totalCount_ + per - 1) / per;
  engine::RectTransform& c = content_->rect();
  int count = 0;
  if (vertical) {
    c.sizeDelta = {cellSize_.x * per + hBlank.x + hBlank.y, lines * cellSize_.y + vBlank.x + vBlank.y};
    count = std::min(totalCount_, per * static_cast<int>(std::ceil((view.y + 2 * preloadThreshold) / cellSize_.y)));
    startPositionX_ = hBlank.x - c.sizeDelta.x / 2 + cellSize_.x / 2;
    // Pivot at the top centre, at the view's top edge.
    c.anchorMin = c.anchorMax = {0.5f, 1};
    c.pivot = {0.5f, 1};
    c.anchoredPosition = {0, 0};
  } else {
    c.sizeDelta = {lines * cellSize_.x + hBlank.x + hBlank.y, cellSize_.y * per + hBlank.x + hBlank.y};
    count = std::min(totalCount_, per * static_cast<int>(std::ceil((view.x + 2 * preloadThreshold) / cellSize_.x)));
    startPositionY_ = vBlank.y - c.sizeDelta.y / 2 + cellSize_.y / 2;
    c.anchorMin = c.anchorMax = {0, 0.5f};
    c.pivot = {0, 0.5f};
    c.anchoredPosition = {0, 0};
  }
  // The pool holds the on-screen set only: every scrolled entry reuses one of them.
  ResourceManager& pools = ResourceManager::Instance();
  for (int i = 0; i < count; ++i) {
    engine::Node* n = pools.Get(*itemTemplate, true, count, itemType);
    if (!n) break;
    pooled_ = true;
    poolName_ = itemTemplate->name();
    n->SetParent(content_, false);
    n->set_localScale({1, 1, 1});
    auto* item = n->GetComponent<LoopScrollViewItem>();
    if (!item) continue;
    Place(*item, i);
    items_.push_back(item);
  }
  lastPosition_ = GetScrollPosition();
  if (!listening_) {
    listening_ = true;
    scroll_->onValueChanged.AddListener([this](engine::Vec2) { OnScrolled(); });
  }
}

void LoopScrollView::OnDestroy() {
  // The items go with the content; their pool goes with the view.
  if (pooled_ && itemTemplate) ResourceManager::Instance().ClearPool(poolName_);
}

engine::Vec2 LoopScrollView::EntryPosition(int index) const {
  const int per = std::max(itemCountPerUnit, 1);
  if (vertical)
    return {startPositionX_ + cellSize_.x * static_cast<float>(index % per),
            -vBlank.x - (static_cast<float>(index / per) + 0.5f) * cellSize_.y};
  return {hBlank.x + (static_cast<float>(index / per) + 0.5f) * cellSize_.x,
          startPositionY_ + cellSize_.y * static_cast<float>(index % per)};
}

void LoopScrollView::Place(LoopScrollViewItem& item, int index) {
  const engine::Vec2 p = EntryPosition(index);
  item.node().set_localPosition({p.x, p.y, 0});
  item.UpdateItem(index);
}

void LoopScrollView::RefreshAll() {
  for (LoopScrollViewItem* item : items_) item->UpdateItem(item->id);
}

float LoopScrollView::GetScrollPosition() const {
  if (!content_) return 0;
  return vertical ? content_->rect().anchoredPosition.y : content_->rect().anchoredPosition.x;
}

float LoopScrollView::ViewLength() const { return vertical ? node().RectSize().y : node().RectSize().x; }

float LoopScrollView::MaxScroll() const {
  if (!content_) return 0;
  const engine::Vec2 size = content_->RectSize();
  return std::max((vertical ? size.y : size.x) - ViewLength(), 0.0f);
}

float LoopScrollView::ScrollPositionOf(int index) const {
  const engine::Vec2 p = EntryPosition(std::clamp(index, 0, std::max(totalCount_ - 1, 0)));
  // Vertical: the content moves up (positive) to bring lower entries to the top edge.
  const float edge = vertical ? -p.y - cellSize_.y / 2 : p.x - cellSize_.x / 2;
  const float pos = std::clamp(edge, 0.0f, MaxScroll());
  return vertical ? pos : -pos;
}

void LoopScrollView::SetScrollPosition(float position) {
  if (!content_) return;
  (vertical ? content_->rect().anchoredPosition.y : content_->rect().anchoredPosition.x) = position;
  // The first entry not yet scrolled past the leading edge (top, or left) by more than the
  // threshold, and the ones after it.
  const float half = ViewLength() / 2;
  int first = 0;
  for (int i = 0; i < totalCount_; ++i) {
    const engine::Vec2 p = EntryPosition(i);
    const float inView = vertical ? p.y + position + half : p.x + position - half;
    if (vertical ? inView <= half + preloadThreshold : inView >= -half - preloadThreshold) {
      first = i;
      break;
    }
  }
  const int per = std::max(itemCountPerUnit, 1);
  first -= first % per;
  first = std::clamp(first, 0, std::max(totalCount_ - static_cast<int>(items_.size()), 0));
  for (std::size_t k = 0; k < items_.size(); ++k) Place(*items_[k], first + static_cast<int>(k));
  lastPosition_ = GetScrollPosition();
}

float LoopScrollView::AxisInView(const LoopScrollViewItem& item) const {
  const engine::Vec3 world = item.node().position();
  const engine::Vec3 local = node().InverseTransformPoint(world);
  const engine::Rect r = node().LocalRect();
  // Measured from the view's centre.
  return vertical ? local.y - (r.y + r.height / 2) : local.x - (r.x + r.width / 2);
}

bool LoopScrollView::RecyclePass(bool forward) {
  const float half = ViewLength() / 2;
  const float reach = vertical ? cellSize_.y / 2 : cellSize_.x / 2;
  const std::size_t n = items_.size();
  bool moved = false;
  for (std::size_t i = 0; i < n; ++i) {
    LoopScrollViewItem& item = *items_[i];
    const float a = AxisInView(item);
    if (forward) {
      // Entries come in at the trailing edge (bottom, or right): items past the leading
      // edge follow the last one.
      const bool out = vertical ? a - reach > half + preloadThreshold : a + reach < -half - preloadThreshold;
      if (!out) continue;
      LoopScrollViewItem& prev = *items_[(i + n - 1) % n];
      if (prev.id + 1 >= totalCount_ || prev.id + 1 == item.id) continue;
      if (prev.id < item.id) continue;  // already the furthest one
      Place(item, prev.id + 1);
      moved = true;
    } else {
      const bool out = vertical ? a + reach < -half - preloadThreshold : a - reach > half + preloadThreshold;
      if (!out) continue;
      LoopScrollViewItem& next = *items_[(i + 1) % n];
      if (next.id - 1 < 0 || next.id - 1 == item.id) continue;
      if (next.id > item.id) continue;
      Place(item, next.id - 1);
      moved = true;
    }
  }
  return moved;
}

void LoopScrollView::OnScrolled() {
  if (items_.empty()) return;
  const float now = GetScrollPosition();
  // Vertical: the content moving up brings later entries in; horizontal: moving left.
  const bool forward = vertical ? now > lastPosition_ : now < lastPosition_;
  if (now != lastPosition_) {
    // A long jump may leave several items out at once: repeat until all are placed.
    for (std::size_t pass = 0; pass <= items_.size() && RecyclePass(forward); ++pass) {
    }
  }
  lastPosition_ = now;
}

}  // namespace jollop::framework
