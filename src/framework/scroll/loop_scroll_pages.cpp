/*
 * Scrolls a long list with a small set of pooled items by moving a content node and rebinding
 * items to new entries. The pager shows one group per page: a press, drag and release lead to a
 * tween to the neighbouring page, after which all items are laid out again around it. The endless
 * strip moves freely, slows down after release and moves each item that leaves one end to the
 * other. In both, input handlers record state and deltas, and OnUpdate applies them to the
 * content.
 */
#include "framework/scroll/loop_scroll_pages.h"

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "engine/anim/tween.h"

namespace jollop::framework {
namespace {

// Gives null when the pool has no node or the node carries no LoopScrollViewItem. The new parent
// is set before the scale, so the scale is local to it.
LoopScrollViewItem* TakeItem(engine::Node& templ, engine::Node& parent, int autoCreate, float scale) {
  engine::Node* n = ResourceManager::Instance().Get(templ, true, autoCreate);
  if (!n) return nullptr;
  n->SetParent(&parent, false);
  n->set_localScale({scale, scale, 1});
  return n->GetComponent<LoopScrollViewItem>();
}

// Remainder that is never negative for a positive m: for -1 and 5, -1 + 5 = 4. An m of zero or
// less gives 0.
int Mod(int a, int m) { return m <= 0 ? 0 : ((a % m) + m) % m; }

}  // namespace

// --- pager ---

float LoopScrollViewGroup::ReferenceWidth() const {
  const engine::CanvasScaler* scaler = nullptr;
  // Goes on up to the root, so the topmost scaler wins over nearer ones.
  for (const engine::Node* p = &node(); p; p = p->parent())
    if (auto* s = p->GetComponent<engine::CanvasScaler>()) scaler = s;
  return scaler ? scaler->referenceResolution.x : 1080.0f;
}

void LoopScrollViewGroup::Init(int totalCount, int index) {
  if (vertical || !content || !itemTemplate || groupCapacity <= 0) return;
  status_ = LoopScrollViewStatus::ReadyToScroll;
  const float ref = ReferenceWidth();
  // Converts drag distances from screen pixels to reference units: a reference of 1080 on a
  // 540-pixel screen doubles them.
  distanceScaler_ = host().screenWidth() > 0 ? ref / static_cast<float>(host().screenWidth()) : 1;
  totalCount_ = std::max(totalCount, 0);
  // Rounds up to whole pages: 10 entries at 4 per page give 3 pages and a maxCount_ of 12, so the
  // last two slots have no entry.
  groupCount_ = (totalCount_ + groupCapacity - 1) / groupCapacity;
  maxCount_ = groupCapacity * groupCount_;
  currentGroupIndex_ = std::clamp(index, 0, std::max(groupCount_ - 1, 0));
  cellWidth_ = (ref - 2 * hBlank) / static_cast<float>(groupCapacity);
  // Resting position of a page: with a reference width of 1080, page 2 lies at -540 - 2160 =
  // -2700.
  content->set_localPosition({-ref / 2 - ref * static_cast<float>(currentGroupIndex_), 0, 0});
  // Old items go back first, so the loop below can take them again from the pool.
  ClearAllItem();
  const int count = groupCapacity * groundCount;
  for (int i = 0; i < count; ++i)
    if (LoopScrollViewItem* item = TakeItem(*itemTemplate, *content, count, itemScale)) {
      items_.push_back(item);
      itemNodes_.emplace_back(item->node());
    }
  UpdateAllItem();
}

void LoopScrollViewGroup::UpdateAllItem() {
  if (items_.empty() || maxCount_ <= 0) return;
  const float ref = ReferenceWidth();
  // Starts at the page before the current one, wrapping at the front. With 12 slots at 4 per page,
  // page 2 starts at slot 4 and page 0 at slot 8.
  const int first = currentGroupIndex_ == 0 ? maxCount_ - groupCapacity : groupCapacity * (currentGroupIndex_ - 1);
  // The items sit around the page shown, in the pager's own space.
  const engine::Vec3 origin = content->localPosition();
  for (std::size_t k = 0; k < items_.size(); ++k) {
    const int i = static_cast<int>(k);
    const int entry = Mod(first + i, maxCount_);
    LoopScrollViewItem& item = *items_[k];
    const bool shown = entry < totalCount_;
    // Slots past the last entry are bound to the last valid entry and hidden, so an item never
    // receives an index beyond the list.
    item.UpdateItem(shown ? entry : totalCount_ - 1);
    item.node().SetActive(shown);
    // Whole pages are counted from the middle one. With groundCount 3, capacity 4, hBlank 40, a
    // width of 1080 and cells of 250, item 5 is the second cell of the middle page: 40 + 250 * 1.5
    // = 415.
    const float x = hBlank + (static_cast<float>(i / groupCapacity) - static_cast<float>(groundCount / 2)) * ref +
                    cellWidth_ * (static_cast<float>(i % groupCapacity) + 0.5f);
    // Subtracting the content's own offset cancels it, so that item appears at 415 - 540 = -125 in
    // the pager's space.
    item.node().set_localPosition({x - origin.x - ref / 2, vBlank, 0});
  }
}

void LoopScrollViewGroup::ClearAllItem() {
  for (const engine::NodeHandle& handle : itemNodes_)
    if (engine::Node* n = handle.get()) ResourceManager::Instance().ReturnTransformToPool(n);
  items_.clear();
  itemNodes_.clear();
}

void LoopScrollViewGroup::OnPointerDown(engine::Vec2) {
  // A press during a slide is ignored, because the state returns to ReadyToScroll when the tween
  // completes.
  if (status_ != LoopScrollViewStatus::ReadyToScroll || !content) return;
  scrollLastPosition_ = content->localPosition().x;
  status_ = LoopScrollViewStatus::Scrolling;
  delta_ = {0, 0};
  beginScrollEvent.Invoke(delta_);
}

void LoopScrollViewGroup::OnDrag(engine::Vec2, engine::Vec2 delta) {
  if (status_ != LoopScrollViewStatus::Scrolling) return;
  delta_ = delta * distanceScaler_;
}

void LoopScrollViewGroup::OnPointerUp(engine::Vec2, bool) {
  if (status_ != LoopScrollViewStatus::Scrolling || !content) return;
  status_ = LoopScrollViewStatus::Slide;
  const float ref = ReferenceWidth();
  // Content that has moved left means the next page, whose resting place is one reference width
  // further left. The target counts from the position at the press, not from where the drag ended.
  scrollPositive_ = content->localPosition().x < scrollLastPosition_;
  scrollTargetPosition_ = scrollLastPosition_ + (scrollPositive_ ? -ref : ref);
  endScrollEvent.Invoke(delta_);
  delta_ = {0, 0};
}

void LoopScrollViewGroup::OnUpdate() {
  if (!content) return;
  if (status_ == LoopScrollViewStatus::Scrolling) {
    engine::Vec3 p = content->localPosition();
    p.x += delta_.x;
    content->set_localPosition(p);
    delta_ = {0, 0};
  } else if (status_ == LoopScrollViewStatus::Slide) {
    // Leaving Slide at once makes this branch start a single tween per release.
    status_ = LoopScrollViewStatus::Stop;
    const float from = content->localPosition().x;
    // The speed is constant, so time follows distance: 1080 units at a slideSpeed of 2160 take
    // half a second.
    const float seconds = std::abs(from - scrollTargetPosition_) / slideSpeed;
    engine::Node* c = content;
    host().tweens()
        .Float(from, scrollTargetPosition_, seconds,
               [c](float x) {
                 engine::Vec3 p = c->localPosition();
                 p.x = x;
                 c->set_localPosition(p);
               })
        ->SetTarget(c)
        .OnComplete([this] {
          // Wraps at both ends: with 3 pages, 2 goes on to 0, and 0 goes back to 2.
          currentGroupIndex_ = scrollPositive_ ? Mod(currentGroupIndex_ + 1, groupCount_)
                                               : Mod(currentGroupIndex_ - 1, groupCount_);
          // The page shown goes back to the middle, with its neighbours around it.
          const float ref = ReferenceWidth();
          content->set_localPosition({-ref / 2 - ref * static_cast<float>(currentGroupIndex_), 0, 0});
          // Must follow the move above, since the layout reads the content's position.
          UpdateAllItem();
          currentGroupIndexEvent.Invoke(currentGroupIndex_);
          status_ = LoopScrollViewStatus::ReadyToScroll;
        });
  }
}

// --- endless strip ---

void LoopScrollViewInfinite::Init(int totalCount, float offset) {
  if (vertical || !content || !itemTemplate || totalCount <= 0) return;
  totalCount_ = totalCount;
  cellWidth_ = itemSize.x + spaceing.x;
  const float view = node().RectSize().x;
  // Enough cells for the view plus both preload margins: a view of 1000, margins of 100 and cells
  // of 250 give 1200 / 250, rounded up to 5. It never exceeds the number of entries.
  const int count = std::min(totalCount_, static_cast<int>(std::ceil((view + 2 * preloadThreshold) / cellWidth_)));
  content->set_localPosition({offset, 0, 0});
  // Distance from the left preload edge to the content's origin. With the same numbers and offset
  // 0 it is 600, so k is 2; of 10 entries the first shown is 8, and the start is -500.
  const float d = offset - (-view / 2 - preloadThreshold);
  int first = 0, k = 0;
  if (d > 0) {
    k = static_cast<int>(std::floor(std::abs(d) / cellWidth_));
    first = Mod(totalCount_ - Mod(k, totalCount_), totalCount_);
  } else {
    k = static_cast<int>(std::ceil(std::abs(d) / cellWidth_));
    first = Mod(k, totalCount_);
  }
  // The sign is opposite to d, which keeps entry 0 at -view / 2 in content space in both branches;
  // wrapped entries such as 8 of 10 stand in for -2.
  startPosition_ = -(d > 0 ? 1.0f : d < 0 ? -1.0f : 0.0f) * static_cast<float>(k) * cellWidth_;
  for (int i = 0; i < count; ++i) {
    LoopScrollViewItem* item = TakeItem(*itemTemplate, *content, count, 1);
    if (!item) break;
    item->node().set_localPosition({startPosition_ + cellWidth_ * static_cast<float>(i) - view / 2, 0, 0});
    item->UpdateItem(Mod(first + i, totalCount_));
    items_.push_back(item);
  }
}

void LoopScrollViewInfinite::OnPointerDown(engine::Vec2) {
  // Accepted in any state, so a press also catches a strip that is still sliding.
  status_ = LoopScrollViewStatus::Scrolling;
  delta_ = {0, 0};
  beginScrollEvent.Invoke(delta_);
}

void LoopScrollViewInfinite::OnDrag(engine::Vec2, engine::Vec2 delta) {
  if (status_ == LoopScrollViewStatus::Scrolling) delta_ = delta;
}

void LoopScrollViewInfinite::OnPointerUp(engine::Vec2, bool) {
  if (status_ != LoopScrollViewStatus::Scrolling) return;
  // delta_ is kept here: the drag not yet applied becomes the slide's first step.
  status_ = LoopScrollViewStatus::Slide;
  endScrollEvent.Invoke(delta_);
}

void LoopScrollViewInfinite::OnUpdate() {
  if (!content || items_.empty()) return;
  const float dt = static_cast<float>(host().time().deltaTime());
  if (status_ == LoopScrollViewStatus::Slide) {
    // Removes the share dt / inertia of the step on each update: 0.02 over 0.2 turns 20 into 18.
    // The cap at 1 keeps a long frame from reversing the motion.
    delta_.x = engine::Lerp(delta_.x, 0.0f, std::min(dt / inertia, 1.0f));
    // Shrinking by a share may never reach zero, so small steps are cut off to end the slide.
    if (std::abs(delta_.x) < 0.01f) delta_.x = 0;
    if (delta_.x == 0) status_ = LoopScrollViewStatus::Stop;
  }
  if (status_ == LoopScrollViewStatus::Scrolling || status_ == LoopScrollViewStatus::Slide) {
    engine::Vec3 p = content->localPosition();
    p.x += delta_.x;
    content->set_localPosition(p);
  }
  const float half = node().RectSize().x / 2;
  const std::size_t n = items_.size();
  for (std::size_t i = 0; i < n; ++i) {
    LoopScrollViewItem& item = *items_[i];
    const float x = content->localPosition().x + item.node().localPosition().x;
    // Tests the side the strip is moving towards, so an item just moved to the other end is not
    // sent straight back. With a half width of 500, a margin of 100 and cells of 250, the limit is
    // -725.
    if (delta_.x < 0 && x < -half - preloadThreshold - cellWidth_ / 2) {
      // The list is treated as a ring: for the first of 5 items the left neighbour is index 4,
      // currently the rightmost. The moved item goes one cell after it and takes the following
      // entry.
      LoopScrollViewItem& prev = *items_[(i + n - 1) % n];
      item.node().set_localPosition({prev.node().localPosition().x + cellWidth_, 0, 0});
      item.UpdateItem(Mod(prev.id + 1, totalCount_));
    } else if (delta_.x > 0 && x > half + preloadThreshold + cellWidth_ / 2) {
      LoopScrollViewItem& next = *items_[(i + 1) % n];
      item.node().set_localPosition({next.node().localPosition().x - cellWidth_, 0, 0});
      item.UpdateItem(Mod(next.id - 1, totalCount_));
    }
    indexUpdateEvent.Invoke(static_cast<int>(i));
  }
  // Cleared after the loop, which needs its sign. Without this a finger held still would keep
  // moving the strip.
  if (status_ == LoopScrollViewStatus::Scrolling) delta_ = {0, 0};
}

}  // namespace jollop::framework
