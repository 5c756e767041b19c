// UI touch routing, canvas scaling, tweens and the 2-D camera hit test.
#include <gtest/gtest.h>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"

namespace jollop::engine {
namespace {

// Matching on height alone makes the scale screen height over 1920: a 540 x 960 host gets 0.5 and
// a 1080 x 1920 host gets 1, where canvas units equal pixels.
Node& MakeCanvas(Host& host, int order = 0) {
  Node& root = host.CreateNode("Canvas");
  auto& scaler = root.AddComponent<CanvasScaler>();
  scaler.matchWidthOrHeight = 1;
  root.AddComponent<Canvas>().sortingOrder = order;
  return root;
}

// The listener keeps a reference to the caller's counter, so that counter must stay in scope for
// as long as the button can be clicked. The position is an offset in canvas units, with {0, 0} at
// the parent's centre under the default anchors.
Button& MakeButton(Node& parent, const std::string& name, Vec2 pos, int& clicks) {
  Node& n = CreateUINode(parent, name, {200, 100});
  n.rect().anchoredPosition = pos;
  n.AddComponent<Image>();
  Button& b = n.AddComponent<Button>();
  b.onClick.AddListener([&clicks] { ++clicks; });
  return b;
}

TEST(UI, CanvasScalerMatchesWidthOrHeight) {
  struct Case { int w, h; float match, scale; };
  // The reference is 1080 x 1920, and match blends the two ratios as a geometric mean, not an
  // average. For 1080 x 960 the ratios are 1 and 0.5, so match 0.5 gives sqrt(1 * 0.5) = 0.7071,
  // where an average would give 0.75.
  const Case cases[] = {{1080, 1920, 0.5f, 1.0f}, {540, 960, 0.5f, 0.5f}, {540, 1920, 0, 0.5f},
                        {540, 1920, 1, 1.0f}, {1080, 960, 0.5f, 0.70710677f}};
  for (const Case& c : cases) {
    CanvasScaler s;
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFactor(c.w, c.h), c.scale, 1e-5) << c.w << "x" << c.h << " match " << c.match;
  }
}

TEST(UI, ClickReachesTopmostButtonOnlyAndBackdropSwallowsPresses) {
  HeadlessHost h({540, 960, ""});
  Node& canvas = MakeCanvas(h.host());
  int under = 0, onTop = 0;
  MakeButton(canvas, "Play", {0, 0}, under);
  EXPECT_TRUE(h.ClickPath("Canvas/Play"));
  EXPECT_EQ(under, 1);

  // A popup: a full-screen backdrop, then its own button elsewhere.
  Node& popup = CreateUINode(canvas, "Popup");
  popup.StretchToParent();
  Node& backdrop = CreateUINode(popup, "Backdrop");
  backdrop.StretchToParent();
  backdrop.AddComponent<Image>().color = {0, 0, 0, 0.6f};
  // Close is created after the backdrop, so it lies above it. Its offset of 500 units also keeps
  // it clear of Play, which reaches only 50 units from the centre.
  MakeButton(popup, "Close", {0, 500}, onTop);

  EXPECT_FALSE(h.ClickPath("Canvas/Play"));  // the backdrop is hit, not the button
  // ClickPath has already reported that Play is not the node hit. A raw press at the same spot
  // shows that the backdrop keeps the touch and does not pass it on to the button below.
  h.PressAt(HeadlessHost::ScreenCenter(*h.host().Find("Canvas/Play")));
  EXPECT_EQ(under, 1);
  EXPECT_TRUE(h.ClickPath("Canvas/Popup/Close"));
  EXPECT_EQ(onTop, 1);

  // An inactive popup leaves the hit test together with its backdrop, so Play can be reached
  // again.
  popup.SetActive(false);
  EXPECT_TRUE(h.ClickPath("Canvas/Play"));
  EXPECT_EQ(under, 2);
}

TEST(UI, HigherCanvasOrderIsOnTopAndDisabledButtonsDoNotClick) {
  HeadlessHost h({1080, 1920, ""});
  // The canvas that should win is created first, so its place on top comes from sortingOrder 10
  // against 0 and not from being created last.
  Node& high = MakeCanvas(h.host(), 10);
  high.set_name("High");
  Node& low = MakeCanvas(h.host(), 0);
  low.set_name("Low");
  int a = 0, b = 0;
  MakeButton(low, "B", {0, 0}, b);
  Button& top = MakeButton(high, "A", {0, 0}, a);
  h.PressAt({540, 960});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  top.interactable = false;  // still takes the touch, does not click
  h.PressAt({540, 960});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

TEST(UI, ReleaseOutsideThePressedButtonDoesNotClick) {
  HeadlessHost h({1080, 1920, ""});
  Node& canvas = MakeCanvas(h.host());
  int clicks = 0;
  MakeButton(canvas, "B", {0, 0}, clicks);
  h.host().input().PressPointer({540, 960});
  // The press gets a frame of its own, so that the button has taken it before the release arrives.
  // The button covers x 440 to 640 and y 910 to 1010, so {10, 10} is well outside.
  h.StepFrame();
  h.host().input().ReleasePointer({10, 10});
  h.StepFrame();
  EXPECT_EQ(clicks, 0);
}

TEST(UI, DragFromAButtonScrollsItsViewAndAFlickGlidesToAStop) {
  HeadlessHost h({1080, 1920, ""});
  Node& canvas = MakeCanvas(h.host());
  Node& view = CreateUINode(canvas, "View", {1080, 1920});
  view.AddComponent<Image>();
  Node& content = CreateUINode(view, "Content", {1080, 20000});
  // With anchors and pivot at the top edge, the content hangs from the top of the view. Its
  // anchoredPosition.y starts at 0 and grows as the finger drags it up.
  content.rect().anchorMin = content.rect().anchorMax = content.rect().pivot = {0.5f, 1};
  auto& scroll = view.AddComponent<ScrollRect>();
  scroll.content = &content;
  scroll.inertia = true;
  int clicks = 0;
  Node& button = MakeButton(content, "B", {0, -960}, clicks).node();
  // Anchored to the content's top, an offset of -960 puts the button's centre at screen y 1920 -
  // 960 = 960, right under the finger.
  button.rect().anchorMin = button.rect().anchorMax = {0.5f, 1};
  // The finger lands on the button and moves up the screen: the view scrolls, no click.
  Vec2 p{540, 960};
  h.host().input().PressPointer(p);
  h.StepFrame();
  for (int f = 0; f < 10; ++f) {
    p.y += 30;
    h.host().input().MovePointer(p);
    h.StepFrame();
  }
  h.host().input().ReleasePointer(p);
  h.StepFrame();
  EXPECT_EQ(clicks, 0);
  const float released = content.rect().anchoredPosition.y;
  // The finger travels 10 * 30 = 300 px. The bound of 250 leaves room for a little movement that
  // is spent before the drag takes hold.
  EXPECT_GT(released, 250);
  h.StepSeconds(0.2);
  EXPECT_GT(content.rect().anchoredPosition.y, released + 100);  // the glide
  // The content is 18080 units taller than the view. Even at an undamped 30 px a frame, five
  // seconds would cover only 9000, so the view stops because the glide dies out and not because it
  // reached the content's end.
  h.StepSeconds(5);
  const float stopped = content.rect().anchoredPosition.y;
  h.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(content.rect().anchoredPosition.y, stopped);
  EXPECT_EQ(scroll.velocity().y, 0);
}

TEST(UI, RectLayoutAnchorsPivotAndStretch) {
  HeadlessHost h({1080, 1920, ""});
  Node& canvas = MakeCanvas(h.host());
  Node& corner = CreateUINode(canvas, "corner", {100, 50});
  corner.rect().anchorMin = corner.rect().anchorMax = {1, 1};
  corner.rect().pivot = {1, 1};
  Vec3 c[4];
  corner.WorldCorners(c);
  // Corner 2 is the top right one, which the anchors and pivot pin to the screen's corner. Corner
  // 0 is on the left edge, at 1080 - 100 = 980.
  EXPECT_NEAR(c[2].x, 1080, 1e-3);
  EXPECT_NEAR(c[2].y, 1920, 1e-3);
  EXPECT_NEAR(c[0].x, 980, 1e-3);
  Node& mask = CreateUINode(canvas, "mask");
  // A positive margin grows the node past its parent on both sides: 1080 + 2 * 5 = 1090 wide and
  // 1920 + 2 * 5 = 1930 tall.
  mask.StretchToParent(5);
  EXPECT_NEAR(mask.RectSize().x, 1090, 1e-3);
  EXPECT_NEAR(mask.RectSize().y, 1930, 1e-3);
}

TEST(UI, SliderAndInputField) {
  HeadlessHost h({1080, 1920, ""});
  Node& canvas = MakeCanvas(h.host());
  Node& sn = CreateUINode(canvas, "Slider", {400, 40});
  sn.AddComponent<Image>();
  Slider& s = sn.AddComponent<Slider>();
  // Starts outside the slider's 0 to 1 range, so a listener that never ran cannot pass for one
  // that did.
  float seen = -1;
  s.onValueChanged.AddListener([&](float v) { seen = v; });
  // The slider is 400 wide around x 540, so it runs from 340 to 740, and x 640 is (640 - 340) /
  // 400 = 0.75 of the way.
  h.PressAt({540 + 100, 960});  // three quarters along
  EXPECT_NEAR(s.value(), 0.75f, 1e-3);
  EXPECT_NEAR(seen, 0.75f, 1e-3);

  Node& fn = CreateUINode(canvas, "Email", {400, 80});
  fn.rect().anchoredPosition = {0, 300};
  fn.AddComponent<Image>();
  InputField& f = fn.AddComponent<InputField>();
  f.characterLimit = 4;
  std::string ended;
  f.onEndEdit.AddListener([&](const std::string& t) { ended = t; });
  EXPECT_TRUE(h.ClickPath("Canvas/Email"));
  EXPECT_TRUE(f.focused());
  h.host().events().TypeText("ab\xC3\xA9xyz");
  // The limit counts characters, not bytes: a, b, the two-byte \xC3\xA9 and x make four, and y and
  // z are dropped. The backspace below likewise removes one whole character. A letter from a to f
  // straight after \xA9 would be read as part of the escape.
  EXPECT_EQ(f.text(), "ab\xC3\xA9x");
  h.host().events().TypeText("\b");
  EXPECT_EQ(f.text(), "ab\xC3\xA9");
  h.PressAt({10, 10});  // elsewhere: editing ends
  EXPECT_EQ(ended, "ab\xC3\xA9");
}

TEST(Tweens, MoveCompletesWithEaseAndCallbackOnce) {
  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  int done = 0;
  h.host().tweens().Move(n, {10, 0, 0}, 0.5f)->SetEase(Ease::Linear).OnComplete([&] { ++done; });
  h.StepFrame();  // starts
  h.StepSeconds(0.25);
  // One frame plus 0.25 s is 16 frames of 1/60 s, out of 30 for the whole tween: 10 * 16 / 30 =
  // 5.33. The starting frame therefore already counts as elapsed time.
  EXPECT_NEAR(n.position().x, 5.33f, 0.2f);
  h.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(n.position().x, 10);
  EXPECT_EQ(done, 1);
  h.StepSeconds(0.5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(h.host().tweens().activeCount(), 0u);
}

TEST(Tweens, KillByIdOrTargetStopsWithoutCallbackUnlessCompleting) {
  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  int done = 0;
  h.host().tweens().Scale(n, 2, 1)->SetId("grow").OnComplete([&] { ++done; });
  h.StepSeconds(0.5);
  EXPECT_EQ(h.host().tweens().Kill("grow"), 1);
  const float at = n.localScale().x;
  h.StepSeconds(1);
  EXPECT_FLOAT_EQ(n.localScale().x, at);
  EXPECT_EQ(done, 0);

  h.host().tweens().Rotate(n, 90, 1)->OnComplete([&] { ++done; });
  h.StepFrame();
  // Completing jumps to the end value and runs the callback, although only one frame of the second
  // has passed. The plain kill by id above leaves the scale where it was and calls nothing.
  EXPECT_EQ(h.host().tweens().KillTarget(&n, /*complete=*/true), 1);
  EXPECT_FLOAT_EQ(n.localRotation(), 90);
  EXPECT_EQ(done, 1);

  // A destroyed target ends its tweens silently.
  h.host().tweens().MoveLocal(n, {5, 5, 0}, 1)->OnComplete([&] { ++done; });
  h.host().Destroy(n);
  h.StepSeconds(2);
  EXPECT_EQ(done, 1);
}

TEST(Tweens, KillTargetReachesTheStepsOfARunningSequence) {
  // Killed before the sequence's first frame, one frame after it started, and half-way.
  for (const int frames : {0, 1, 30}) {
    SCOPED_TRACE(frames);
    HeadlessHost h;
    Node& n = h.host().CreateNode("n");
    Node& other = h.host().CreateNode("other");
    auto& tw = h.host().tweens();
    auto seq = tw.MakeSequence();
    seq->Append(tw.MoveLocal(n, {5, 0, 0}, 1));
    // Join starts this step together with the one before it, so both nodes are moving when the
    // first is killed.
    seq->Join(tw.MoveLocal(other, {5, 0, 0}, 1));
    int done = 0;
    seq->OnComplete([&] { ++done; });
    h.StepFrames(frames);
    const float at = n.localPosition().x;
    // The count is 1 for the killed step alone. The sequence itself lives on and still completes
    // once, as the checks below show.
    EXPECT_EQ(tw.KillTarget(&n), 1);
    h.StepSeconds(2);
    EXPECT_FLOAT_EQ(n.localPosition().x, at) << "the killed step moved on";
    EXPECT_FLOAT_EQ(other.localPosition().x, 5);  // the sequence's other step runs to its end
    EXPECT_EQ(done, 1);
  }
}

// A scene switch frees its nodes at once, and the next scene's nodes may take their
// addresses: a tween (alone or as a sequence's step) of a node of the old scene must never
// run again, whatever node lives at that address now.
TEST(Tweens, TweenOfANodeFreedByASceneSwitchNeverRunsOnTheNodeTakingItsAddress) {
  for (const bool inSequence : {false, true}) {
    HeadlessHost h;
    // Kept only to compare addresses. The node is freed by the scene switch, so this pointer must
    // not be dereferenced after it.
    const Node* old = nullptr;
    bool reused = false;
    h.host().RegisterScene("Old", [&](Scene& s) { old = &s.CreateRoot("swept"); });
    h.host().RegisterScene("New", [&](Scene& s) {
      // As many nodes as it takes to land on the freed address (bounded).
      for (int i = 0; i < 256 && !reused; ++i) reused = &s.CreateRoot("n" + std::to_string(i)) == old;
    });
    h.host().LoadScene("Old");
    h.StepFrame();
    Node* swept = h.host().Find("swept");
    ASSERT_NE(swept, nullptr);
    int applied = 0;
    // The setter touches no node, so it can count runs without reading freed memory; only
    // SetTarget ties the tween to the node. Two seconds outlast the roughly 1.5 s stepped below,
    // so a tween that survived the switch would still be running and would raise the count.
    TweenPtr t = h.host().tweens().Float(0, 1, 2, [&](float) { ++applied; });
    t->SetTarget(swept);
    if (inSequence) {
      auto seq = h.host().tweens().MakeSequence();
      // The local pointer to the sequence goes away at the end of this block, so the manager has
      // to keep the sequence running by itself.
      seq->Append(t);
    }
    h.StepSeconds(0.5);
    ASSERT_GT(applied, 0);
    h.host().LoadScene("New");
    h.StepFrame();  // the switch comes at the frame's end, after its tweens
    ASSERT_EQ(h.host().activeScene().name(), "New");
    const int before = applied;
    h.StepSeconds(1);
    // The check holds whether or not an address was reused. The message says which case ran, since
    // only a reused address puts a new node in the old one's place.
    EXPECT_EQ(applied, before) << (inSequence ? "sequence step" : "tween") << (reused ? ", address reused" : "");
  }
}

TEST(Tweens, SequenceRunsStepsInOrderWithIntervalsAndCallbacks) {
  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  std::vector<std::string> log;
  auto& tw = h.host().tweens();
  // The timeline is move and scale from 0 to 0.2 s, the callback at 0.2, the interval until 0.5
  // and the second move until 0.7. The checks fall at 0.25, 0.45 and 0.75 s.
  auto seq = tw.MakeSequence();
  seq->Append(tw.MoveLocal(n, {1, 0, 0}, 0.2f));
  seq->Join(tw.Scale(n, 3, 0.2f));
  // The cast cuts off the fraction, so "x=1" also shows that the move had reached its exact end
  // before the callback ran: 0.99 would be logged as 0.
  seq->AppendCallback([&] { log.push_back("moved x=" + std::to_string(static_cast<int>(n.localPosition().x))); });
  seq->AppendInterval(0.3f);
  seq->Append(tw.MoveLocal(n, {1, 2, 0}, 0.2f));
  seq->OnComplete([&] { log.push_back("done"); });
  h.StepSeconds(0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"moved x=1"}));
  EXPECT_FLOAT_EQ(n.localScale().x, 3);
  h.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(n.localPosition().y, 0);  // still in the interval
  h.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(n.localPosition().y, 2);
  EXPECT_EQ(log.back(), "done");
}

TEST(Tweens, EasingEndpointsAndPunchReturnsToStart) {
  // Walks the enumerators by value, with OutBounce as the last. A curve declared after it is
  // covered only once this bound moves.
  for (int e = 0; e <= static_cast<int>(Ease::OutBounce); ++e) {
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0), 0, 1e-5) << e;
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1), 1, 1e-5) << e;
  }
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0);   // pulls back first
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1);  // overshoots
  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  n.set_localRotation(10);
  float peak = 10;
  h.host().tweens().PunchRotation(n, 30, 0.5f);
  // 40 frames are about 0.67 s, enough to run past the 0.5 s punch and see the rotation settle
  // back at 10.
  for (int i = 0; i < 40; ++i) {
    h.StepFrame();
    peak = std::max(peak, n.localRotation());
  }
  EXPECT_GT(peak, 25);
  EXPECT_FLOAT_EQ(n.localRotation(), 10);
}

TEST(Camera, ScreenWorldViewportRoundTripAndPointHitTest) {
  HeadlessHost h({1080, 1920, ""});
  Node& camNode = h.host().CreateNode("Main Camera");
  camNode.set_localPosition({2, 3, -10});
  Camera& cam = camNode.AddComponent<Camera>();
  cam.orthographicSize = 8;
  EXPECT_EQ(h.host().mainCamera, &cam);
  const Vec3 w = cam.ScreenToWorldPoint({540, 960, 0});
  EXPECT_NEAR(w.x, 2, 1e-4);
  EXPECT_NEAR(w.y, 3, 1e-4);
  // orthographicSize is half the visible height, so the top edge lies at 3 + 8 = 11.
  const Vec3 top = cam.ViewportToWorldPoint({0.5f, 1, 0});
  EXPECT_NEAR(top.y, 11, 1e-4);
  const Vec3 s = cam.WorldToScreenPoint({4, 3, 0});
  EXPECT_NEAR(s.x, 540 + 2 * 120, 1e-3);  // 1920 / 16 = 120 pixels per unit

  Node& a = h.host().CreateNode("a");
  a.set_localPosition({4, 3, 0});
  a.AddComponent<BoxCollider2D>();
  a.AddComponent<SpriteRenderer>().sortingOrder = 1;
  Node& b = h.host().CreateNode("b");
  b.set_localPosition({4.3f, 3, 0});
  b.AddComponent<CircleCollider2D>();
  b.AddComponent<SpriteRenderer>().sortingOrder = 5;
  // x 3.6 is 0.4 from the centre of a's box but 0.7 from the centre of b's circle, so only a is
  // under this point.
  const Vec3 onlyA = cam.WorldToScreenPoint({3.6f, 3, 0});
  EXPECT_EQ(&HitTestScreen(h.host(), onlyA.xy())->node(), &a);
  EXPECT_EQ(&OverlapPoint(h.host(), {4.4f, 3})->node(), &b);  // both hit: b draws on top
  EXPECT_EQ(OverlapPoint(h.host(), {0, 0}), nullptr);
}

TEST(Resources, TextByPathPrefabsAndRefusedPaths) {
  // JOLLOP_TEST_DIR has to be a string literal for the compiler to join it with the folder name.
  HeadlessHost h({1080, 1920, JOLLOP_TEST_DIR "/fixtures"});
  Resources& r = h.host().resources();
  EXPECT_EQ(r.LoadText("Levels/1").value_or(""), "{\"level\":1}\n");
  EXPECT_TRUE(r.TextExists("Levels/1"));
  EXPECT_FALSE(r.TextExists("Levels/2"));
  // Followed literally, this path leads back to the fixture that was just loaded, so a false
  // result means the path was refused and not that the file is absent.
  EXPECT_FALSE(r.TextExists("../fixtures/Levels/1"));
  EXPECT_FALSE(r.TextExists("/etc/passwd"));
  r.RegisterPrefab("Popups/WinPopup", [](Node& root) {
    root.rect();
    root.CreateChild("Icon").CreateChild("Icon");
  });
  Node* popup = r.Instantiate("Popups/WinPopup");
  ASSERT_NE(popup, nullptr);
  // The new node takes its name from the last part of the prefab's path.
  EXPECT_EQ(popup->name(), "WinPopup");
  EXPECT_NE(popup->Find("Icon/Icon"), nullptr);
  EXPECT_TRUE(popup->activeInHierarchy());
  EXPECT_EQ(r.Instantiate("Popups/Missing"), nullptr);
}

TEST(Nodes, CloneCopiesTreeAndCloneableComponents) {
  HeadlessHost h;
  Node& t = h.host().CreateNode("Block");
  t.set_localPosition({1, 2, 0});
  t.AddComponent<SpriteRenderer>().sprite = "Game/Block1";
  t.CreateChild("Shadow").AddComponent<SpriteRenderer>().sortingOrder = -1;
  // The checks below cover three levels of the copy: the node's own position, a field of its
  // component and a field of a child's component.
  Node& copy = t.Clone(nullptr);
  EXPECT_NE(&copy, &t);
  EXPECT_EQ(copy.GetComponent<SpriteRenderer>()->sprite, "Game/Block1");
  EXPECT_EQ(copy.Find("Shadow")->GetComponent<SpriteRenderer>()->sortingOrder, -1);
  EXPECT_FLOAT_EQ(copy.localPosition().y, 2);
}

}  // namespace
}  // namespace jollop::engine
