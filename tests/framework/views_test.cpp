// The framework's view layer: cached views by type, the context stack's enter, pause,
// resume and exit, the yes/no dialog, the mask that closes the top view, and Init.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node_handle.h"
#include "engine/headless_host.h"
#include "engine/core/resources.h"
#include "engine/ui.h"
#include "framework/views/base_view.h"
#include "framework/views/ui_manager.h"

namespace jollop::framework {
namespace {

// Records what the stack tells it.
class RecordingView : public engine::CloneableComponent<RecordingView, BaseView> {
 public:
  // Not owned: points at the fixture's vector, and while it is null nothing is recorded.
  std::vector<std::string>* log = nullptr;
  void OnEnter(BaseContext& c) override {
    BaseView::OnEnter(c);
    Add("enter");
  }
  void OnExit(BaseContext& c) override {
    BaseView::OnExit(c);
    Add("exit");
  }
  // Pause and resume are only recorded, while enter and exit also run BaseView's own work before
  // their entry is written.
  void OnPause(BaseContext&) override { Add("pause"); }
  void OnResume(BaseContext&) override { Add("resume"); }
  void InitOnce(BaseContext&) override { Add("init"); }

 private:
  void Add(const char* what) {
    // The node is named after the last part of its path, so View/A yields entries such as A:enter.
    if (log) log->push_back(node().name() + ":" + what);
  }
};

class Views : public ::testing::Test {
 protected:
  Views() {
    for (const char* path : {"View/A", "View/B"})
      h.host().resources().RegisterPrefab(path, [this](engine::Node& root) {
        root.rect();
        // Covers the whole 1080 x 1920 screen of the host. A test clicks it by its path, so its
        // name and its place directly under the root matter.
        engine::Node& mask = engine::CreateUINode(root, "mask", {1080, 1920});
        mask.AddComponent<engine::Image>();
        auto& v = root.AddComponent<RecordingView>();
        v.log = &log;
        v.touchMaskToClose = true;
      });
    h.host().resources().RegisterPrefab(SimpleDialogViewContext::kViewPath, [](engine::Node& root) {
      root.StretchToParent();
      engine::Node& bg = engine::CreateUINode(root, "bg", {800, 600});
      bg.AddComponent<engine::Image>();
      for (const char* b : {"ok", "cancel"}) {
        engine::Node& n = engine::CreateUINode(bg, b, {200, 100});
        // The buttons are 200 wide with centres 400 apart, which leaves a gap of 200: a click on
        // one cannot land on the other.
        n.rect().anchoredPosition = {std::string(b) == "ok" ? 200.0f : -200.0f, -200};
        n.AddComponent<engine::Image>();
        n.AddComponent<engine::Button>();
      }
      engine::CreateUINode(bg, "message", {600, 200}).AddComponent<engine::Text>();
      // Nothing here hands the view its parts, so it has to find bg, the buttons and the message
      // in this tree; renaming a node would break it.
      root.AddComponent<SimpleDialogView>();
    });
    UIManager::Instance().Init();
  }
  // With false the key depends on the path alone, so two contexts for one path share a cached
  // view.
  std::shared_ptr<BaseContext> Context(const char* path) { return std::make_shared<BaseContext>(UIType(path, false), nullptr); }

  engine::HeadlessHost h{{1080, 1920, ""}};
  std::vector<std::string> log;
};

TEST_F(Views, PushPausesTheViewBelowAndPopResumesItWithInitOnlyOnce) {
  ContextManager& stack = ContextManager::Instance();
  stack.Push(Context("View/A"));
  stack.Push(Context("View/B"));
  stack.Pop();
  stack.Pop();
  stack.Pop();  // empty: nothing
  stack.Push(Context("View/A"));  // the same cached object: no second init
  // The order is the point: the view below pauses before the new one is set up, and the top view
  // exits before the one below resumes. The second pop has nothing left to resume, so A:exit
  // stands alone.
  EXPECT_EQ(log, (std::vector<std::string>{"A:init", "A:enter", "A:pause", "B:init", "B:enter", "B:exit", "A:resume",
                                           "A:exit", "A:enter"}));
  EXPECT_TRUE(stack.HaveActiveWindow());
}

TEST_F(Views, TypesKeyTheCacheAndInitDestroysTheViews) {
  UIManager& ui = UIManager::Instance();
  const UIType a("View/A", false);
  EXPECT_EQ(a.Name, "A");
  EXPECT_EQ(a.ToString(), "path : View/A name : A");
  engine::Node* first = ui.GetSingleUI(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui.GetSingleUI(UIType("View/A", false)), first);
  EXPECT_EQ(first->parent(), ui.uiRoot());
  // A multiple-push key with an empty tag is the single key; another tag is another view.
  UIType::SetRandomText([](int) { return std::string(); });
  EXPECT_EQ(ui.GetSingleUI(UIType("View/A", true)), first);
  UIType::SetRandomText([](int) { return std::string("x1"); });
  EXPECT_NE(ui.GetSingleUI(UIType("View/A", true)), first);
  // The text source is static and would outlive this test, so it is put back.
  UIType::SetRandomText(nullptr);
  EXPECT_EQ(ui.GetSingleUI(UIType("View/Missing", false)), nullptr);
  EXPECT_TRUE(h.log().Contains("View预设体为空，路径为: View/Missing"));
  // Taken while the view is alive: after Init the raw pointer dangles, and only the handle can
  // still be asked.
  const engine::NodeHandle firstHandle = first;
  ui.Init();
  // Destroyed nodes are freed when the frame runs, so the handle is checked after it.
  h.StepFrame();
  EXPECT_FALSE(firstHandle.alive());
  engine::Node* again = ui.GetSingleUI(a);
  ASSERT_NE(again, nullptr);
  // Checks that the node is alive rather than that its address differs from the first, since a new
  // node may reuse the freed memory.
  EXPECT_TRUE(engine::NodeHandle(again).alive());
}

TEST_F(Views, DialogOkKeepsItOpenCancelClosesAndDestroysIt) {
  int oks = 0;
  ContextManager::Instance().Push(std::make_shared<SimpleDialogViewContext>("Quit?", [&oks] { ++oks; }));
  h.StepFrames(25);  // the bounce in
  ASSERT_NE(SimpleDialogView::Instance(), nullptr);
  EXPECT_EQ(SimpleDialogView::Instance()->messageText->text, "Quit?");
  // SimpeDialogView is how the node is really named; the path must keep that spelling to find it.
  ASSERT_TRUE(h.ClickPath("UIRoot/SimpeDialogView/bg/ok"));
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(ContextManager::Instance().HaveActiveWindow());
  ASSERT_TRUE(h.ClickPath("UIRoot/SimpeDialogView/bg/cancel"));
  h.StepFrame();
  EXPECT_FALSE(ContextManager::Instance().HaveActiveWindow());
  // Unlike the cached A and B views, a closed dialog leaves the tree, so the next one starts
  // without the old message.
  EXPECT_EQ(h.host().Find("UIRoot/SimpeDialogView"), nullptr);
  // The next dialog is a fresh view.
  ContextManager::Instance().Push(std::make_shared<SimpleDialogViewContext>("Again?", nullptr));
  h.StepFrame();
  EXPECT_EQ(SimpleDialogView::Instance()->messageText->text, "Again?");
}

TEST_F(Views, TappingTheMaskClosesTheTopView) {
  ContextManager::Instance().Push(Context("View/A"));
  h.StepFrame();
  // Clicks through the host instead of calling Pop, so the mask's link to the context stack is
  // tested too.
  ASSERT_TRUE(h.ClickPath("UIRoot/A/mask"));
  EXPECT_FALSE(ContextManager::Instance().HaveActiveWindow());
  EXPECT_EQ(log.back(), "A:exit");
}

TEST_F(Views, PopsScaleWithBackEasingAndCallBack) {
  engine::Node& n = engine::CreateUINode(*UIManager::Instance().uiRoot(), "Panel");
  bool in = false, out = false;
  ViewTransition::PopIn(n, 0.3f, 0, [&in] { in = true; });
  // The scale drops to 0 within the call, so the panel is never drawn at full size before its
  // animation.
  EXPECT_EQ(n.localScale().x, 0);
  // Ten frames at 60 per second are about 0.17 s, a little over half of the 0.3 s animation, where
  // the curve is already above 1.
  h.StepFrames(10);
  EXPECT_GT(n.localScale().x, 1.0f);  // the overshoot of the back-out curve
  h.StepSeconds(0.3);
  EXPECT_TRUE(in);
  // The overshoot has to settle on exactly 1, or the panel would stay slightly enlarged.
  EXPECT_FLOAT_EQ(n.localScale().x, 1);
  ViewTransition::PopOut(n, 0.3f, 0, [&out] { out = true; });
  h.StepSeconds(0.4);
  EXPECT_TRUE(out);
  EXPECT_FLOAT_EQ(n.localScale().x, 0);
}

}  // namespace
}  // namespace jollop::framework
