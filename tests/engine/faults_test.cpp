// Faults that used to end the process or touch freed memory: tweens of destroyed nodes and
// kills from inside a tween, nodes rescued from a parent being destroyed, and exceptions
// thrown by game code that the frame loop calls.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/node_handle.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"

namespace jollop::engine {
namespace {

TEST(TweenFaults, KillingASequenceWithCompletionSkipsMembersWhoseTargetIsGone) {
  HeadlessHost h;
  auto& tw = h.host().tweens();
  Node& kept = h.host().CreateNode("kept");
  Node& gone = h.host().CreateNode("gone");
  int done = 0;
  auto seq = tw.MakeSequence();
  seq->Append(tw.MoveLocal(gone, {5, 0, 0}, 1));
  seq->Join(tw.MoveLocal(kept, {7, 0, 0}, 1));
  seq->OnComplete([&] { ++done; });
  h.StepFrame();
  h.host().Destroy(gone);
  h.StepFrame();  // the node is freed now
  seq->Kill(/*complete=*/true);
  EXPECT_FLOAT_EQ(kept.localPosition().x, 7);
  EXPECT_EQ(done, 1);
}

TEST(TweenFaults, KillWithCompletionFromInsideItsOwnSetterEndsOnce) {
  HeadlessHost h;
  auto& tw = h.host().tweens();
  TweenPtr self;
  int sets = 0, done = 0;
  self = tw.Float(0, 1, 1, [&](float) {
    ++sets;
    self->Kill(/*complete=*/true);
  });
  self->OnComplete([&] { ++done; });
  h.StepSeconds(0.5);
  EXPECT_FALSE(self->active());
  EXPECT_EQ(done, 1);
  EXPECT_LE(sets, 3);
}

TEST(NodeFaults, ANodeMovedOutOfAParentBeingDestroyedLivesOnWhole) {
  HeadlessHost h;
  Node& doomed = h.host().CreateNode("doomed");
  Node& child = doomed.CreateChild("rescued");
  child.CreateChild("grandchild");
  Node& queued = child.CreateChild("destroyedItself");
  Node& home = h.host().CreateNode("home");
  h.host().Destroy(queued);
  h.host().Destroy(doomed);
  child.SetParent(&home);
  const NodeHandle rescued = child;
  h.StepFrame();
  ASSERT_TRUE(rescued.alive());
  EXPECT_FALSE(child.destroyRequested());
  EXPECT_EQ(h.host().Find("home/rescued"), &child);
  EXPECT_NE(h.host().Find("home/rescued/grandchild"), nullptr);
  EXPECT_EQ(h.host().Find("home/rescued/destroyedItself"), nullptr);  // its own destroy stands
  h.host().Destroy(child);
  h.StepFrame();
  EXPECT_FALSE(rescued.alive());
}

// Destroys, when it is destroyed itself, a node it made (as a stand-in view does with its
// own canvas root).
class OwnsARoot : public Component {
 public:
  Node* root = nullptr;

 protected:
  void OnDestroy() override {
    if (root) host().Destroy(*root);
  }
};

TEST(NodeFaults, DestroyingANodeAlreadyFreedByTheHostsTeardownIsIgnored) {
  auto h = std::make_unique<HeadlessHost>();
  OwnsARoot& owner = h->host().CreateNode("owner").AddComponent<OwnsARoot>();
  owner.root = &h->host().CreateNode("its root");  // a later root: torn down first
  h.reset();  // the owner's OnDestroy names the freed root
  SUCCEED();
}

class Thrower : public Component {
 public:
  std::string when;
  int updates = 0;

 protected:
  void OnCreate() override { Throw("OnCreate"); }
  void OnEnable() override { Throw("OnEnable"); }
  void OnStart() override { Throw("OnStart"); }
  void OnUpdate() override {
    ++updates;
    Throw("OnUpdate");
  }
  void OnLateUpdate() override { Throw("OnLateUpdate"); }
  void OnDisable() override { Throw("OnDisable"); }
  void OnDestroy() override { Throw("OnDestroy"); }

 private:
  void Throw(const char* callback) {
    if (when == callback) throw std::runtime_error(std::string("boom in ") + callback);
  }
};

class Waiter : public Component {};

TEST(ExceptionFaults, ThrowingCallbacksPredicatesAndHandlersAreLoggedNotFatal) {
  for (const char* callback : {"OnCreate", "OnEnable", "OnStart", "OnUpdate", "OnLateUpdate", "OnDisable", "OnDestroy"}) {
    SCOPED_TRACE(callback);
    HeadlessHost h;
    Node& n = h.host().CreateNode("holder");
    n.SetActive(false);
    Thrower& t = n.AddComponent<Thrower>();
    t.when = callback;
    n.SetActive(true);
    h.StepFrames(3);
    n.SetActive(false);
    h.host().Destroy(n);
    h.StepFrame();
    EXPECT_TRUE(h.log().Contains(std::string("boom in ") + callback));
    EXPECT_TRUE(h.log().Contains("holder"));
  }
  // A wait predicate that throws ends its routine only.
  HeadlessHost h;
  Waiter& w = h.host().CreateNode("waiter").AddComponent<Waiter>();
  int after = 0;
  auto body = [&]() -> Routine {
    WaitUntil wait([]() -> bool { throw std::runtime_error("predicate boom"); });
    co_await wait;
    ++after;
  };
  w.StartRoutine(body());
  h.StepFrames(2);
  EXPECT_TRUE(h.log().Contains("predicate boom"));
  EXPECT_EQ(after, 0);
  EXPECT_EQ(h.host().routines().count(), 0u);
  // A button handler that throws: the click is logged and the next one still works.
  Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<CanvasScaler>();
  canvas.AddComponent<Canvas>();
  Node& b = CreateUINode(canvas, "Play", {200, 100});
  b.AddComponent<Image>();
  int clicks = 0;
  b.AddComponent<Button>().onClick.AddListener([&] {
    if (++clicks == 1) throw std::runtime_error("handler boom");
  });
  EXPECT_TRUE(h.ClickPath("Canvas/Play"));
  EXPECT_TRUE(h.log().Contains("handler boom"));
  EXPECT_TRUE(h.log().Contains("Canvas/Play"));
  EXPECT_TRUE(h.ClickPath("Canvas/Play"));
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace jollop::engine
