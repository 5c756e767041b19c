#pragma once
// Two horizontal loop lists: a pager that moves one reference-screen width per swipe and
// wraps around, and a strip that scrolls without end with inertia, repeating its entries.
// Both keep a fixed set of pooled item objects.
#include <vector>

#include "engine/core/node_handle.h"
#include "engine/ui.h"
#include "framework/scroll/loop_scroll_view.h"

namespace jollop::framework {

class LoopScrollViewGroup : public engine::PointerHandler {
 public:
  int groupCapacity = 3;
  int groundCount = 3;
  bool vertical = false;  // only horizontal paging is built; vertical does nothing
  float slideSpeed = 2500;
  engine::Node* content = nullptr;
  float hBlank = 0, vBlank = 0;
  engine::Node* itemTemplate = nullptr;
  float itemScale = 1;
  engine::UIEvent<engine::Vec2> beginScrollEvent, endScrollEvent;
  engine::UIEvent<int> currentGroupIndexEvent;

  void Init(int totalCount, int index);
  void UpdateAllItem();
  void ClearAllItem();
  int CurrentGroupIndex() const { return currentGroupIndex_; }
  int groupCount() const { return groupCount_; }
  LoopScrollViewStatus status() const { return status_; }
  const std::vector<LoopScrollViewItem*>& itemList() const { return items_; }

  void OnPointerDown(engine::Vec2 screen) override;
  void OnDrag(engine::Vec2 screen, engine::Vec2 delta) override;
  void OnPointerUp(engine::Vec2 screen, bool stillOver) override;

 protected:
  void OnUpdate() override;

 private:
  float ReferenceWidth() const;
  std::vector<LoopScrollViewItem*> items_;
  // The items' nodes, by handle: a cleared scene part may have destroyed them already.
  std::vector<engine::NodeHandle> itemNodes_;
  int totalCount_ = 0, maxCount_ = 0, groupCount_ = 0, currentGroupIndex_ = 0;
  float cellWidth_ = 0, scrollLastPosition_ = 0, scrollTargetPosition_ = 0, distanceScaler_ = 1;
  engine::Vec2 delta_{0, 0};
  bool scrollPositive_ = false;
  LoopScrollViewStatus status_ = LoopScrollViewStatus::ReadyToScroll;
};

class LoopScrollViewInfinite : public engine::PointerHandler {
 public:
  bool vertical = false;  // only horizontal is built
  engine::Node* content = nullptr;
  float inertia = 0.3f;
  float preloadThreshold = 0;
  engine::Vec2 spaceing{0, 0}, hBlank{0, 0}, vBlank{0, 0}, itemSize{100, 100};
  engine::Node* itemTemplate = nullptr;
  engine::UIEvent<engine::Vec2> beginScrollEvent, endScrollEvent;
  engine::UIEvent<int> indexUpdateEvent;  // each item's place in the list, once per frame

  void Init(int totalCount, float offset);
  LoopScrollViewStatus status() const { return status_; }
  const std::vector<LoopScrollViewItem*>& itemList() const { return items_; }

  void OnPointerDown(engine::Vec2 screen) override;
  void OnDrag(engine::Vec2 screen, engine::Vec2 delta) override;
  void OnPointerUp(engine::Vec2 screen, bool stillOver) override;

 protected:
  void OnUpdate() override;

 private:
  std::vector<LoopScrollViewItem*> items_;
  int totalCount_ = 0;
  float cellWidth_ = 0, startPosition_ = 0;
  engine::Vec2 delta_{0, 0};
  LoopScrollViewStatus status_ = LoopScrollViewStatus::ReadyToScroll;
};

}  // namespace jollop::framework
