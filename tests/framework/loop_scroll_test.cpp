// The loop lists: a vertical grid keeps a fixed set of items and hands them the entries
// coming into view; the pager wraps around its pages; the endless strip repeats its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/headless_host.h"
#include "engine/ui.h"
#include "framework/scroll/loop_scroll_pages.h"
#include "framework/scroll/loop_scroll_view.h"

namespace jollop::framework {
namespace {

class CountingItem : public engine::CloneableComponent<CountingItem, LoopScrollViewItem> {
 public:
  static inline int updates = 0;
  void UpdateItem(int index) override {
    LoopScrollViewItem::UpdateItem(index);
    ++updates;
  }
};

struct ListWorld {
  engine::HeadlessHost h{{1080, 1920, ""}};
  engine::Node* canvas;
  engine::Node* templ;
  ListWorld() {
    canvas = &h.host().CreateNode("Canvas");
    canvas->AddComponent<engine::CanvasScaler>();
    canvas->AddComponent<engine::Canvas>();
    templ = &engine::CreateUINode(*canvas, "Item", {200, 100});
    templ->SetActive(false);
    templ->AddComponent<CountingItem>();
  }
  LoopScrollView& Vertical(int count, int per, float viewHeight = 1000) {
    engine::Node& view = engine::CreateUINode(*canvas, "List", {1000, viewHeight});
    view.AddComponent<engine::Image>();
    engine::Node& content = engine::CreateUINode(view, "Content", {1000, 100});
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.content = &content;
    auto& list = view.AddComponent<LoopScrollView>();
    list.itemTemplate = templ;
    list.itemSize = {200, 100};
    list.itemCountPerUnit = per;
    list.preloadThreshold = 50;
    list.Init(count);
    return list;
  }
};

std::set<int> Ids(const std::vector<LoopScrollViewItem*>& items) {
  std::set<int> ids;
  for (auto* i : items) ids.insert(i->id);
  return ids;
}

TEST(LoopList, GridRowsAndItemCountFollowTheEntries) {
  struct Case { int count, per; float contentHeight; std::size_t items; };
  const Case cases[] = {
      {5, 2, 300, 5},       // three rows; shorter than the view: one item per entry
      {200, 1, 20000, 11},  // ceil((1000 + 100) / 100) items for 200 entries
      {200, 3, 6700, 33},
  };
  for (const Case& c : cases) {
    ListWorld w;
    LoopScrollView& list = w.Vertical(c.count, c.per);
    EXPECT_FLOAT_EQ(list.content()->RectSize().y, c.contentHeight) << c.count << "/" << c.per;
    EXPECT_EQ(list.itemList().size(), c.items);
  }
}

TEST(LoopList, ScrollingRecyclesTheSameItemsOntoTheEntriesInView) {
  ListWorld w;
  LoopScrollView& list = w.Vertical(200, 1);
  auto* scroll = list.node().GetComponent<engine::ScrollRect>();
  std::set<const engine::Node*> objects;
  for (auto* i : list.itemList()) objects.insert(&i->node());
  // Drag up the list in small steps, then jump far and come back.
  for (int step = 0; step < 40; ++step) scroll->OnDrag({}, {0, 25});
  EXPECT_EQ(Ids(list.itemList()), (std::set<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  for (int step = 0; step < 40; ++step) scroll->OnDrag({}, {0, -25});
  EXPECT_EQ(*Ids(list.itemList()).begin(), 0);
  list.SetScrollPosition(15000);
  const std::set<int> ids = Ids(list.itemList());
  EXPECT_EQ(*ids.begin(), 149);
  EXPECT_EQ(ids.size(), list.itemList().size());  // no entry shown twice
  std::set<const engine::Node*> after;
  for (auto* i : list.itemList()) after.insert(&i->node());
  EXPECT_EQ(after, objects);  // no item made or dropped
}

TEST(LoopList, PagerHidesMissingEntriesAndWrapsAroundOnSwipes) {
  ListWorld w;
  engine::Node& pagerNode = engine::CreateUINode(*w.canvas, "Pager", {1080, 400});
  pagerNode.AddComponent<engine::Image>();
  engine::Node& content = engine::CreateUINode(pagerNode, "Content", {1080, 400});
  auto& pager = pagerNode.AddComponent<LoopScrollViewGroup>();
  pager.content = &content;
  pager.itemTemplate = w.templ;
  pager.groupCapacity = 3;
  pager.Init(7, 0);
  EXPECT_EQ(pager.groupCount(), 3);
  // On page 0 the items show the last page (2), page 0 and page 1; page 2 lacks entries 7, 8.
  int hidden = 0;
  for (auto* item : pager.itemList()) hidden += !item->node().activeSelf();
  EXPECT_EQ(hidden, 2);
  int reported = -1;
  pager.currentGroupIndexEvent.AddListener([&reported](int page) { reported = page; });
  // Swipe right (the content moves right): the page before page 0 is the last one.
  w.h.PressAt({540, 960});
  pager.OnPointerDown({540, 960});
  pager.OnDrag({700, 960}, {160, 0});
  w.h.StepFrame();
  pager.OnPointerUp({700, 960}, true);
  w.h.StepSeconds(1);
  EXPECT_EQ(pager.CurrentGroupIndex(), 2);
  EXPECT_EQ(reported, 2);
  EXPECT_EQ(pager.status(), LoopScrollViewStatus::ReadyToScroll);
}

TEST(LoopList, EndlessStripRepeatsItsEntriesAndStopsWithInertia) {
  ListWorld w;
  engine::Node& stripNode = engine::CreateUINode(*w.canvas, "Strip", {1000, 200});
  engine::Node& content = engine::CreateUINode(stripNode, "Content", {1000, 200});
  auto& strip = stripNode.AddComponent<LoopScrollViewInfinite>();
  strip.content = &content;
  strip.itemTemplate = w.templ;
  strip.itemSize = {200, 100};
  strip.Init(3, 0);
  ASSERT_EQ(strip.itemList().size(), 3u);  // fewer entries than fit: one item each
  std::set<int> ids = Ids(strip.itemList());
  EXPECT_EQ(ids, (std::set<int>{0, 1, 2}));
  strip.OnPointerDown({});
  for (int f = 0; f < 30; ++f) {
    strip.OnDrag({}, {-40, 0});
    w.h.StepFrame();
  }
  strip.OnPointerUp({}, true);
  w.h.StepSeconds(3);
  EXPECT_EQ(strip.status(), LoopScrollViewStatus::Stop);
  for (auto* item : strip.itemList()) {
    EXPECT_GE(item->id, 0);
    EXPECT_LT(item->id, 3);
  }
}

}  // namespace
}  // namespace jollop::framework
