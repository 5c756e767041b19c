// Component lifecycle, deferred destruction, scenes and timed routines on the real frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node_handle.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace jollop::engine {
namespace {

using Trace = std::vector<std::string>;

// Appends each callback as "tag:event" to a trace that the test owns. Recorders can share one
// trace, which gives the order of events across nodes. Only a reference is held, so the trace has
// to be declared before the host.
class Recorder : public Component {
 public:
  Recorder(Trace& t, std::string tag) : trace(t), tag(std::move(tag)) {}
  Trace& trace;
  std::string tag;
  int updates = 0;

 protected:
  void OnCreate() override { trace.push_back(tag + ":create"); }
  void OnEnable() override { trace.push_back(tag + ":enable"); }
  void OnStart() override { trace.push_back(tag + ":start"); }
  void OnUpdate() override {
    // Just the first update is written, so the expected trace does not depend on how many frames
    // run.
    if (updates++ == 0) trace.push_back(tag + ":update");
  }
  void OnDisable() override { trace.push_back(tag + ":disable"); }
  void OnDestroy() override { trace.push_back(tag + ":destroy"); }
};

TEST(Lifecycle, CreationEnableStartUpdateInOrder) {
  Trace trace;  // outlives the host, whose teardown still calls the components
  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  n.AddComponent<Recorder>(trace, "a");
  EXPECT_EQ(trace, (Trace{"a:create", "a:enable"}));  // at once on an active node
  h.StepFrame();
  EXPECT_EQ(trace, (Trace{"a:create", "a:enable", "a:start", "a:update"}));
}

TEST(Lifecycle, InactiveNodeDefersCreationUntilActivation) {
  Trace trace;  // outlives the host, whose teardown still calls the components
  HeadlessHost h;
  Node& parent = h.host().CreateNode("p");
  parent.SetActive(false);
  Node& child = parent.CreateChild("c");
  child.AddComponent<Recorder>(trace, "c");
  h.StepFrame();
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.SetActive(true);
  // Activation runs create and enable at once, inside SetActive. No frame follows before the
  // parent is switched off again, so the component is disabled without having started.
  EXPECT_EQ(trace, (Trace{"c:create", "c:enable"}));
  parent.SetActive(false);
  EXPECT_EQ(trace.back(), "c:disable");
}

TEST(Lifecycle, DestructionIsDeferredToEndOfFrame) {
  Trace trace;  // outlives the host, whose teardown still calls the components
  HeadlessHost h;
  Node& n = h.host().CreateNode("victim");
  n.AddComponent<Recorder>(trace, "v");
  n.CreateChild("kid");
  h.StepFrame();
  // Drops the start-up events, leaving only those of the destruction to compare.
  trace.clear();
  h.host().Destroy(n);
  // Still there, and found by path, until the frame ends; but marked.
  EXPECT_TRUE(NodeHandle(n).alive());
  EXPECT_TRUE(n.destroyRequested());
  EXPECT_TRUE(trace.empty());
  h.StepFrame();
  EXPECT_EQ(trace, (Trace{"v:disable", "v:destroy"}));
  EXPECT_EQ(h.host().Find("victim"), nullptr);
  EXPECT_EQ(h.host().activeScene().rootCount(), 0u);
}

TEST(Lifecycle, FindByNameAndPathAndSiblingOrder) {
  HeadlessHost h;
  Node& root = h.host().CreateNode("wallet");
  Node& count = root.CreateChild("label").CreateChild("cash").CreateChild("count");
  EXPECT_EQ(h.host().Find("wallet/label/cash/count"), &count);
  EXPECT_EQ(root.Find("label/cash/count"), &count);
  // A bare name is looked for at any depth in the scene, whereas a name with slashes is a path
  // from a root.
  EXPECT_EQ(h.host().Find("count"), &count);
  EXPECT_EQ(root.Find("label/nope"), nullptr);
  count.SetActive(false);
  EXPECT_EQ(h.host().Find("count"), nullptr);        // scene-wide search skips inactive
  EXPECT_EQ(root.Find("label/cash/count"), &count);  // relative search does not

  Node& a = root.CreateChild("a");
  // A later sibling, so that the call below really has to move the first one.
  root.CreateChild("b");
  a.SetAsLastSibling();
  EXPECT_EQ(root.child(root.childCount() - 1), &a);
}

TEST(Lifecycle, ReparentKeepsWorldOrLocalValues) {
  HeadlessHost h;
  Node& p = h.host().CreateNode("p");
  p.set_localPosition({10, 20, 0});
  p.set_localScale({2, 2, 1});
  Node& n = h.host().CreateNode("n");
  n.set_localPosition({14, 24, 0});
  // Keeps the world position: x 14 under a parent at 10 with scale 2 becomes local (14 - 10) / 2 =
  // 2.
  n.SetParent(&p, true);
  EXPECT_FLOAT_EQ(n.localPosition().x, 2);
  EXPECT_FLOAT_EQ(n.position().x, 14);
  Node& m = h.host().CreateNode("m");
  m.set_localPosition({1, 1, 0});
  // Keeps the local position, so the node moves in the world: x is 10 + 1 * 2 = 12 and y is 20 + 1
  // * 2 = 22.
  m.SetParent(&p, false);
  EXPECT_FLOAT_EQ(m.position().x, 12);
  EXPECT_FLOAT_EQ(m.position().y, 22);
}

TEST(Scenes, LoadReplacesSceneButKeepsPersistentNodes) {
  Trace trace;  // outlives the host, whose teardown still calls the components
  HeadlessHost h;
  h.host().RegisterScene("A", [&](Scene& s) { s.CreateRoot("a").AddComponent<Recorder>(trace, "a"); });
  h.host().RegisterScene("B", [&](Scene& s) { s.CreateRoot("b").AddComponent<Recorder>(trace, "b"); });
  Node& keep = h.host().CreateNode("OrraFramework");
  h.host().DontDestroyOnLoad(keep);
  h.host().LoadScene("A");
  h.StepFrame();
  EXPECT_EQ(h.host().activeScene().name(), "A");
  h.host().LoadScene("B");
  h.StepFrame();
  EXPECT_EQ(h.host().activeScene().name(), "B");
  EXPECT_NE(h.host().Find("OrraFramework"), nullptr);
  EXPECT_TRUE(keep.keptAcrossLoads());
  EXPECT_EQ(h.host().Find("a"), nullptr);
  EXPECT_NE(h.host().Find("b"), nullptr);
  // A requested load takes effect after the updates of the next frame. The frame that loads B
  // therefore still runs a's start and first update, and b is created and enabled but has not
  // started.
  EXPECT_EQ(trace, (Trace{"a:create", "a:enable", "a:start", "a:update", "a:disable", "a:destroy", "b:create",
                          "b:enable"}));
}

TEST(Scenes, AsyncLoadReportsProgressThenActivates) {
  HeadlessHost h;
  h.host().RegisterScene("Next", [](Scene& s) { s.CreateRoot("marker"); });
  h.host().asyncLoadFrames = 4;
  auto op = h.host().LoadSceneAsync("Next");
  // Holds the finished load at 0.9. Six frames are more than the four it needs, so the last
  // progress value shows the waiting state, and one more frame after permission completes it.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  for (int i = 0; i < 6; ++i) {
    h.StepFrame();
    progress.push_back(op->progress());
  }
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_LT(progress.front(), 0.9f);
  op->allowSceneActivation = true;
  h.StepFrame();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(h.host().Find("marker"), nullptr);
}

TEST(Scenes, UnknownSceneIsLoggedNotFatal) {
  HeadlessHost h;
  h.host().LoadScene("Nowhere");
  h.StepFrame();
  EXPECT_TRUE(h.log().Contains("Nowhere"));
  // The failed load leaves the starting scene in place.
  EXPECT_EQ(h.host().activeScene().name(), "Untitled");
}

// --- routines ---

class Owner : public Component {};

// The parameters are references kept in the suspended routine, so the caller's variables must live
// until it ends.
Routine Steps(std::vector<std::string>& out, double& clock, Host& host) {
  out.push_back("begin");
  co_await Wait(0.1);
  clock = host.time().time();
  out.push_back("after 0.1");
  co_await NextFrame();
  out.push_back("next frame");
  co_await Wait(0.5);
  out.push_back("after 0.5");
}

TEST(Routines, RunAtOnceThenResumeOnGameTime) {
  HeadlessHost h;
  Owner& o = h.host().CreateNode("o").AddComponent<Owner>();
  std::vector<std::string> out;
  double clock = 0;
  o.StartRoutine(Steps(out, clock, h.host()));
  EXPECT_EQ(out, (std::vector<std::string>{"begin"}));
  // Five frames are about 0.083 s, still short of the 0.1 s wait.
  h.StepFrames(5);
  EXPECT_EQ(out.size(), 1u);
  h.StepFrame();  // six frames of 1/60 s make 0.1 s
  EXPECT_EQ(out.back(), "after 0.1");
  EXPECT_NEAR(clock, 0.1, 1e-9);
  h.StepFrame();
  EXPECT_EQ(out.back(), "next frame");
  // The 0.5 s wait counts from the resume that wrote "next frame", so 0.49 s is too little and
  // 0.02 s more is enough.
  h.StepSeconds(0.49);
  EXPECT_EQ(out.back(), "next frame");
  h.StepSeconds(0.02);
  EXPECT_EQ(out.back(), "after 0.5");
}

TEST(Routines, TimeScaleSlowsGameTimeButNotRealtime) {
  HeadlessHost h;
  Owner& o = h.host().CreateNode("o").AddComponent<Owner>();
  int scaled = 0, real = 0;
  h.host().time().set_timeScale(0.5f);
  // The counter is passed as a parameter and not captured. Captures live in the lambda object,
  // which is gone at the end of this statement, while the routine resumes much later.
  o.StartRoutine([](int& s) -> Routine { co_await Wait(1.0); s = 1; }(scaled));
  o.StartRoutine([](int& r) -> Routine { co_await WaitRealtime(1.0); r = 1; }(real));
  // At half speed this is 0.505 s of game time; the second step brings it to 1.005 s and ends the
  // scaled wait.
  h.StepSeconds(1.01);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);
  h.StepSeconds(1.0);
  EXPECT_EQ(scaled, 1);
}

Routine Child(std::vector<int>& out) {
  out.push_back(1);
  co_await Wait(0.2);
  out.push_back(2);
}
Routine Parent(std::vector<int>& out) {
  co_await Child(out);
  out.push_back(3);
  bool flag = false;
  // The predicate gives true on its first call and false on the second. Since 4 appears one frame
  // after 3, the wait does not test it at once but first in the next frame, and only once there.
  co_await WaitUntil([&] { return flag = !flag; });
  out.push_back(4);
}

TEST(Routines, NestedRoutinesAndWaitUntil) {
  HeadlessHost h;
  Owner& o = h.host().CreateNode("o").AddComponent<Owner>();
  std::vector<int> out;
  o.StartRoutine(Parent(out));
  // The nested routine runs up to its own first wait inside StartRoutine, before any frame.
  EXPECT_EQ(out, (std::vector<int>{1}));
  h.StepSeconds(0.2);
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
  h.StepFrame();
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4}));
}

Routine Forever(int& ticks) {
  for (;;) {
    co_await NextFrame();
    ++ticks;
  }
}

TEST(Routines, StopWithOwnerDeactivationDestructionOrHandle) {
  HeadlessHost h;
  // Plain function pointers are enough because the lambdas in the table capture nothing.
  struct Case { const char* name; void (*end)(HeadlessHost&, Owner&, RoutineHandle); };
  const Case cases[] = {
      {"node deactivated", [](HeadlessHost&, Owner& o, RoutineHandle) { o.node().SetActive(false); }},
      {"parent deactivated", [](HeadlessHost&, Owner& o, RoutineHandle) { o.node().parent()->SetActive(false); }},
      {"node destroyed", [](HeadlessHost& hh, Owner& o, RoutineHandle) { hh.host().Destroy(o.node()); }},
      {"component destroyed", [](HeadlessHost& hh, Owner& o, RoutineHandle) { hh.host().Destroy(o); }},
      {"stopped by handle", [](HeadlessHost&, Owner& o, RoutineHandle r) { o.StopRoutine(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node& parent = h.host().CreateNode("parent");
    Owner& o = parent.CreateChild("o").AddComponent<Owner>();
    // The routine holds a reference to this loop variable, so it must have ended before the next
    // case begins.
    int ticks = 0;
    RoutineHandle r = o.StartRoutine(Forever(ticks));
    h.StepFrames(3);
    EXPECT_EQ(ticks, 3);
    c.end(h, o, r);
    h.StepFrames(3);
    EXPECT_LE(ticks, 4);  // destruction takes effect at the end of the frame it was asked in
    EXPECT_FALSE(h.host().routines().IsRunning(r));
    // Some cases end only the routine or the component, so the nodes are removed here to give each
    // case a fresh pair in the shared host.
    h.host().Destroy(parent);
    h.StepFrame();
  }
}

TEST(Routines, DisablingOnlyTheComponentKeepsRoutinesRunning) {
  HeadlessHost h;
  Owner& o = h.host().CreateNode("o").AddComponent<Owner>();
  int ticks = 0;
  o.StartRoutine(Forever(ticks));
  // Unlike deactivating the node, disabling the component does not stop its routines.
  o.set_enabled(false);
  h.StepFrames(2);
  EXPECT_EQ(ticks, 2);
}

TEST(Routines, InactiveOwnerCannotStartAndFailureIsLogged) {
  HeadlessHost h;
  Node& n = h.host().CreateNode("sleepy");
  Owner& o = n.AddComponent<Owner>();
  n.SetActive(false);
  int ticks = 0;
  // Starting on an inactive node gives a handle that tests false.
  EXPECT_FALSE(o.StartRoutine(Forever(ticks)));
  n.SetActive(true);
  o.StartRoutine([]() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("boom");
  }());
  h.StepFrames(2);
  EXPECT_TRUE(h.log().Contains("routine failed: boom"));
}

TEST(Routines, SelfStopInsideRoutineEndsAtNextSuspension) {
  HeadlessHost h;
  Owner& o = h.host().CreateNode("o").AddComponent<Owner>();
  int after = 0;
  o.StartRoutine([](Owner& self, int& a) -> Routine {
    co_await NextFrame();
    // A running coroutine cannot be destroyed from within, so the stop waits for its next
    // suspension: the 1 is still written and the 2 never is.
    self.StopAllRoutines();
    a = 1;  // the current step finishes
    co_await NextFrame();
    a = 2;
  }(o, after));
  h.StepFrames(3);
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace jollop::engine
