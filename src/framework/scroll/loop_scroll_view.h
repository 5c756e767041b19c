#pragma once
// A scroll area over a long grid of entries shown with a small fixed set of item objects:
// items that scroll out of view by more than preloadThreshold are moved to the entries
// coming in and refilled (UpdateItem). Vertical lists grow downwards from the top; horizontal
// ones rightwards from the left. Items come from the framework pool registry by template.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "framework/resource_manager.h"

namespace jollop::engine { class ScrollRect; }

namespace jollop::framework {

// A pooled list item; subclasses fill their content for the entry they show.
class LoopScrollViewItem : public PoolObject {
 public:
  int id = 0;
  int Id() const { return id; }
  virtual void UpdateItem(int index) { id = index; }
};

enum class LoopScrollViewStatus : int { ReadyToScroll = 0, Scrolling = 1, Slide = 2, Stop = 3 };

class LoopScrollView : public engine::Component {
 public:
  // Settings (set per screen before Init).
  bool vertical = true;
  float preloadThreshold = 0;
  engine::Vec2 spaceing{0, 0};
  engine::Vec2 hBlank{0, 0};  // left, right
  engine::Vec2 vBlank{0, 0};  // top, bottom
  engine::Vec2 itemSize{100, 100};
  int itemCountPerUnit = 1;
  engine::Node* itemTemplate = nullptr;  // carries a LoopScrollViewItem (or subclass)
  // How the pool adds the item component to each copy; empty: the template's own is copied.
  PoolObjectType itemType;

  // Lays out the content for `totalCount` entries and places the first items.
  void Init(int totalCount);
  void RefreshAll();
  // The content's local y (vertical) or x (horizontal).
  float GetScrollPosition() const;
  // Moves the content and gives the items the entries now in view.
  void SetScrollPosition(float position);
  // The content position that shows entry `index` at the top (vertical) or left edge,
  // within the scrollable range.
  float ScrollPositionOf(int index) const;
  // Centre of entry `index` in the content's local space.
  engine::Vec2 EntryPosition(int index) const;

  const std::vector<LoopScrollViewItem*>& itemList() const { return items_; }
  int totalCount() const { return totalCount_; }
  engine::Vec2 cellSize() const { return cellSize_; }
  engine::Node* content() const { return content_; }

 protected:
  void OnDestroy() override;

 private:
  void OnScrolled();
  // One recycling pass; true when an item moved.
  bool RecyclePass(bool forward);
  void Place(LoopScrollViewItem& item, int index);
  // An item's centre in the view's space, along the scroll axis.
  float AxisInView(const LoopScrollViewItem& item) const;
  float ViewLength() const;
  float MaxScroll() const;

  engine::ScrollRect* scroll_ = nullptr;
  engine::Node* content_ = nullptr;
  std::vector<LoopScrollViewItem*> items_;
  int totalCount_ = 0;
  engine::Vec2 cellSize_{0, 0};
  float startPositionX_ = 0, startPositionY_ = 0;
  float lastPosition_ = 0;
  bool listening_ = false;
  bool pooled_ = false;
  std::string poolName_;
};

}  // namespace jollop::framework
